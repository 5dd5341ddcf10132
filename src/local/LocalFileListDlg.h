#pragma once
// CLocalFileListDlg: the File List page of the local search window. One row
// per downloaded set (its index file), newest first: the name and the span
// its index covers. Play plays the chosen set from its earliest start with no
// end. Sets are ordered by their earliest start (equal starts by name); at
// most 100,000 are listed; a name is shown cut to 127 bytes. A set whose
// files disagree with its index is marked "(damaged)" after its name.
//
// UI thread only.
#include "local/LocalIndexScan.h"
#include "local/LocalSearchPage.h"

#include <vector>

class CLocalFileListDlg : public CLocalListPage {
    Q_OBJECT
public:
    enum { IDD = 10028 };

    CLocalFileListDlg();

    // The sets in ascending order of their earliest start (index 0 the earliest).
    const std::vector<LocalIndexFile>& Files() const { return m_files; }

protected:
    void SetupControls() override;
    void OnRowSelected(int row) override;
    void OnPlay() override;

private:
    void FillList();

    std::vector<LocalIndexFile> m_files;
    std::vector<bool> m_damaged; // by m_files' index: the set is damaged
};
