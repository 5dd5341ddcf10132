#pragma once
// CLocalGlobalDlg: the Global page of the local setup: drawing mode, date
// format, snapshot format, hour system, watermark check, alarm behaviour and
// the save location. A value label opens the frame's value list with the
// row's choices; the location opens a folder browser (never in portable
// mode). The drawing mode can only be chosen while no video is shown.
//
// UI thread only.
#include "tools/LocalSetupPage.h"
#include "ui/SkinLabel.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class CLocalGlobalDlg : public CLocalSetupPage {
    Q_OBJECT
public:
    enum { IDD = 202 };
    // Row numbers the page gives the value list (the location row is 3).
    enum Row { ROW_DRAW_MODE = 0, ROW_DATE_FORMAT = 1, ROW_SAVE_FORMAT = 2, ROW_LOCATION = 3, ROW_HOUR_SYSTEM = 4,
               ROW_WATERMARK = 5, ROW_MAX_ALARM = 6, ROW_COUNT = 7 };
    // The choice tables of the rows (none: the folder browser).
    enum Choices { CHOICES_DRAW_MODE, CHOICES_DATE_FORMAT, CHOICES_SAVE_FORMAT, CHOICES_HOUR_SYSTEM, CHOICES_OFF_ON,
                   CHOICES_NONE };

    CLocalGlobalDlg();

    // The value list's answer for row `row`: item `index` of the row's choices.
    // Rows without choices (the location) and indexes outside them change nothing.
    void ApplyListChoice(int row, int index);

    // The value label of a row number (null for an unknown row).
    CSkinLabel* ValueLabel(int row);
    // A click on the value label of a row number, as the label reports it.
    void OnValueClicked(int row);

protected:
    void DoDataExchange() override;
    void SetupControls() override;
    void PaintOver(platform::Dc& dc) override;
    void OnCommand(int id, int code) override;

private:
    void BuildChoiceTables();
    // The label text for the copy's value of a row: its choice, or the number
    // itself when the value lies outside the choices.
    QString ValueText(int row) const;
    std::int32_t* CopyField(int row) const;
    void OnLocationClicked();

    CSkinLabel m_lblName[ROW_COUNT];
    CSkinLabel m_lblValue[ROW_COUNT];
    platform::Bitmap m_bmpBand;
    // The choice tables, built when the page opens.
    QStringList m_choices[CHOICES_NONE];
};
