/*
 * Builds each System page's SetupPageHost when the dialog initialises, and turns a model's
 * optional pop-up request into the matching list, slider or time pop-up.
 */
#include "setup/system/SystemSetupPage.h"

#include "setup/RemoteSetupDlg.h"

using namespace platform;

CSystemSetupPage::CSystemSetupPage(const DialogTemplate* tpl, unsigned background) : CSetupPage(tpl, background) {}

CSystemSetupPage::~CSystemSetupPage() = default;

bool CSystemSetupPage::OnInitDialog()
{
    // Without a frame the program part stays default-constructed; the host is made before the base
    // initialisation so Host() is already usable there.
    SetupPageProgram program;
    if (const CRemoteSetupDlg* frame = Frame()) {
        program.settings = frame->Settings();
        program.mainWindow = frame->MainWindow();
    }
    m_host = std::make_unique<SetupPageHost>(Db(), SetupConnectionFacts::Read(Client()), SetupPageHost::TextSource(),
                                             program);
    return CSetupPage::OnInitDialog();
}

bool CSystemSetupPage::Ask(const CSkinLabel& label, const std::optional<SetupPopupRequest>& request)
{
    // An empty request, or a kind outside the three handled, opens nothing and returns false.
    if (!request)
        return false;
    switch (request->kind) {
    case SetupPopupRequest::Kind::List:
        return AskList(request->row, label, request->items, request->width, request->fourColumns);
    case SetupPopupRequest::Kind::Slider:
        return AskSlider(request->row, label, request->values[0], request->values[1], request->values[2],
                         request->width);
    case SetupPopupRequest::Kind::Time:
        return AskTime(request->row, label, request->count, request->values[0], request->values[1],
                       request->values[2], request->width);
    }
    return false;
}

void CSystemSetupPage::ShowText(CSkinLabel& label, const QString& text, bool show)
{
    label.SetText(text);
    label.ShowWindow(show ? SW_SHOW : SW_HIDE);
}
