#pragma once
// CSystemSetupPage: the view side of a System page. It is a CSetupPage
// (placement, background, key filter, self-delete, pop-up delivery) that,
// when it opens, makes the page's SetupPageHost from its frame: the frame's
// record and a copy of the connection's facts. Its model works on Host();
// the view shows what the model says and opens the pop-ups the model asks
// for with Ask.
//
//   class CSetupThingDlg : public CSystemSetupPage {
//       void SetupControls() override { m_model.emplace(Host()); ... }
//       void OnCommand(int id, int code) override {
//           if (id == IDC_VALUE) Ask(m_value, m_model->ListFor(0));
//       }
//       void ApplyListChoice(int row, int index) override { m_model->Choose(row, index); ... }
//   };
//
// UI thread only.
#include "setup/SetupPage.h"
#include "setup/system/SetupPageHost.h"

#include <memory>
#include <optional>

class CSystemSetupPage : public CSetupPage {
    Q_OBJECT
public:
    CSystemSetupPage(const platform::DialogTemplate* tpl, unsigned background);
    ~CSystemSetupPage() override;

    // The page's host; valid from the start of OnInitDialog.
    SetupPageHost& Host() const { return *m_host; }

protected:
    bool OnInitDialog() override;

    // Opens the pop-up a model asks for under `label`; nothing when `request` is empty.
    bool Ask(const CSkinLabel& label, const std::optional<SetupPopupRequest>& request);

    // Puts a value label's text; an empty text also makes its clicks do nothing
    // (the models refuse the list of an empty label).
    static void ShowText(CSkinLabel& label, const QString& text, bool show = true);

private:
    std::unique_ptr<SetupPageHost> m_host;
};
