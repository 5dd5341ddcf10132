#pragma once
// The rows of the log detail view: what one Operation record of the recorder
// says in detail (setup groups changed, an archive job, the earlier and later
// values of a changed setting), as rows of five texts.
//
// Every position read lies inside the 200-byte record; a byte that indexes a
// table of texts and lies beyond it shows the neutral text "-".
//
// Pure: any thread.
#include "search/LogList.h"

#include <array>
#include <string>
#include <vector>

using LogDetailRow = std::array<std::string, 5>;

// What the rows depend on besides the record.
struct LogDetailContext {
    bool hasClient = false;      // a connection object exists
    int subProductMajor = 0;     // the connection's sub_product_num_major (0 without one)
    bool featureB0 = false;      // CNetClient::m_bFeatureB0
    bool subProduct6 = false;    // CNetClient::m_bSubProduct6
    int dateFormat = 0;
};

struct LogDetail {
    std::vector<LogDetailRow> rows;
    bool showRegion = false; // a record-mode 2 change whose motion cells differ
};

// The head row, an empty row, then the rows of `subKind`.
LogDetail BuildLogDetail(const LogRecord& r, int subKind, const LogDetailContext& c, const LogTextSource& text);
