// Photographs the fax program's window for a look at how it appears on a desktop: the main
// window over the data folder's fax log, the same with a dark palette, and the setup dialog
// filled from the modem on COM1. Run it under a display (scripts/screenshots.sh uses Xvfb).
//
//     fax-screenshots OUTPUT-FOLDER
#include "DataFolder.h"
#include "FaxDoc.h"
#include "FaxLog.h"
#include "MainFrame.h"
#include "ModemSettings.h"
#include "Photograph.h"
#include "SetupDlg.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <cstdio>

namespace {

QPalette DarkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(225, 225, 225));
    dark.setColor(QPalette::Base, QColor(30, 30, 32));
    dark.setColor(QPalette::AlternateBase, QColor(45, 45, 48));
    dark.setColor(QPalette::Text, QColor(225, 225, 225));
    dark.setColor(QPalette::PlaceholderText, QColor(140, 140, 140));
    dark.setColor(QPalette::Button, QColor(55, 55, 58));
    dark.setColor(QPalette::ButtonText, QColor(225, 225, 225));
    dark.setColor(QPalette::Highlight, QColor(42, 110, 190));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::ToolTipBase, QColor(55, 55, 58));
    dark.setColor(QPalette::ToolTipText, QColor(225, 225, 225));
    return dark;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fax-screenshots OUTPUT-FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const DataFolder dataFolder = PrepareDataFolder();
    if (!dataFolder.failure.empty()) {
        std::fprintf(stderr, "fax-screenshots: %s\n", dataFolder.failure.c_str());
        return 1;
    }
    app.setStyle(QStyleFactory::create("Fusion"));
    CFaxLog log;
    log.SetPath(dataFolder.path + kFaxLogName);
    CFaxDoc document(log, dataFolder.path);
    bool ok = true;
    {
        CMainFrame frame(log, document);
        ok = Photograph(frame, folder + "/window.png") && ok;
        app.setPalette(DarkPalette());
        ok = Photograph(frame, folder + "/window-dark.png") && ok;
        app.setPalette(app.style()->standardPalette());
    }
    CSetupDlg setup(TheModemSettings(), nullptr);
    if (!setup.Initialise())
        return 1;
    ok = Photograph(setup, folder + "/setup.png") && ok;
    return ok ? 0 : 1;
}
