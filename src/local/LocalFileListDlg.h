#pragma once
// CLocalFileListDlg: the File List page of the local search window. One row
// per downloaded set (its index file), newest first: the name and the span
// its index covers. Play plays the chosen set from its earliest start with no
// end. Sets are ordered by their earliest start (equal starts by name); at
// most 100,000 are listed; a name is shown cut to 127 bytes.
//
// Every set is checked whole (its files, every index entry, every record and
// frame header) by a checker thread while the list is shown, newest first: a
// set found damaged is marked "(damaged)" after its name as its check ends,
// one whose files cannot be read "(cannot be read)". An index file that
// cannot be read at all, or that is empty, is listed (without times) and
// marked at once.
//
// UI thread only (the checker's results come back as queued calls).
#include "local/LocalIndexScan.h"
#include "local/LocalSearchPage.h"

#include <memory>
#include <vector>

class LocalSetChecker;

class CLocalFileListDlg : public CLocalListPage {
    Q_OBJECT
public:
    enum { IDD = 10028 };

    CLocalFileListDlg();
    ~CLocalFileListDlg() override;

    // The sets in ascending order of their earliest start (index 0 the earliest).
    const std::vector<LocalIndexFile>& Files() const { return m_files; }
    // What the checks found of each set so far (by Files' index).
    const std::vector<SetCheck>& Checks() const { return m_checks; }
    // Every set has been checked and its result shown.
    bool ChecksDone() const;

protected:
    void SetupControls() override;
    void OnDestroy() override;
    void OnRowSelected(int row) override;
    void OnPlay() override;

private:
    void FillList();
    QString RowName(std::size_t index) const;
    void OnSetChecked(std::size_t index, const SetCheck& check);

    std::vector<LocalIndexFile> m_files;
    std::vector<SetCheck> m_checks; // by m_files' index
    std::unique_ptr<LocalSetChecker> m_checker;
    std::size_t m_pendingResults = 0; // results queued to this page and not yet shown
};
