#pragma once
// platform::Dialog: a window built from a dialog template.
//
// Modal:     CMyDlg dlg(parent); int code = dlg.DoModal();
//            DoModal creates the controls, runs DoDataExchange then
//            OnInitDialog, shows the dialog application-modal and runs a nested
//            event loop until EndDialog(code); the controls are torn down again
//            (member controls stay as objects) and DoModal returns the code.
//            EndDialog inside OnInitDialog ends before the dialog is shown.
// Modeless:  p = new CMyPage(owner); p->Create(parent);  ...  p->DestroyWindow();
//            DestroyWindow tears the window down and then calls PostNcDestroy,
//            whose default deletes the object (deferred to the event loop) when
//            SetAutoDelete(true) was called: the self-delete rule of pages.
//            Owners clear their pointer when they call DestroyWindow.
// Enter runs OnOK and Escape OnCancel (both end the dialog by default) unless
// the keyboard filter is on (SetKeyFilter(true)): then neither ends the dialog.
// IDOK / IDCANCEL commands from buttons run OnOK / OnCancel as well.
//
// Subclassing: in DoDataExchange the dialog calls SubclassDlgItem(id, &member)
// for each control it drives with a class of its own: the member takes the
// template control's place, id, style, text and font, the placeholder goes,
// and the member's PreSubclassWindow runs.
#include "platform/DialogTemplate.h"
#include "platform/Window.h"

#include <QPointer>
#include <vector>

class QEventLoop;

namespace platform {

class Dialog : public Window {
    Q_OBJECT
public:
    // `tpl` may be null (a dialog that makes its controls in code).
    explicit Dialog(const DialogTemplate* tpl, QWidget* parent = nullptr);
    // By registered template id (see RegisterDialogTemplate).
    explicit Dialog(int templateId, QWidget* parent = nullptr);
    ~Dialog() override;

    int DoModal();
    void EndDialog(int code);
    bool IsModal() const { return m_loop != nullptr; }

    // Modeless: creates the window (as a child of `parent` when the template
    // says WS_CHILD, else as a top-level window owned by it) and runs
    // DoDataExchange and OnInitDialog. Shown when the template has WS_VISIBLE
    // (or there is no template); otherwise the owner shows it.
    bool Create(QWidget* parent = nullptr);
    bool DestroyWindow();
    void SetAutoDelete(bool on) { m_autoDelete = on; }

    const DialogTemplate* Template() const { return m_tpl; }
    bool SubclassDlgItem(int id, Window* control);
    // Template order (the tab order and the groups of WS_GROUP), subclassed
    // members in their placeholder's place, then controls made in code.
    std::vector<Window*> GetDlgItems() const override;

protected:
    // Return true to let the layer put the focus on the first control.
    virtual bool OnInitDialog();
    virtual void DoDataExchange();
    virtual void OnOK();
    virtual void OnCancel();
    // Called last in DestroyWindow; the default deletes the object when auto-delete is on.
    virtual void PostNcDestroy();
    void OnCommand(int id, int code) override;
    // WM_CLOSE runs OnCancel, as a dialog's default handling does.
    LRESULT OnMessage(unsigned msg, WPARAM w, LPARAM l) override;

    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    bool CreateFromTemplate(QWidget* parent, bool modal);
    void TearDown();

    const DialogTemplate* m_tpl = nullptr;
    QEventLoop* m_loop = nullptr;
    int m_result = 0;
    bool m_ended = false;
    bool m_autoDelete = false;
    std::vector<Window*> m_controls; // made from the template, in table order
    // Every template control in table order; a subclassed member replaces its
    // placeholder here. QPointer: a member may be deleted before the dialog.
    std::vector<QPointer<Window>> m_order;
};

} // namespace platform
