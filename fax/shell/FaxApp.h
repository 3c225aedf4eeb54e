// The windowed program: one instance per user, the data folder, the main frame with the list.
#pragma once

#include "FaxDoc.h"
#include "SingleInstance.h"

#include <QApplication>

#include <memory>

class CMainFrame;

class CFaxApp : public QApplication {
    Q_OBJECT

public:
    CFaxApp(int& argc, char** argv);
    ~CFaxApp() override;

    // Shows the main window; false when another instance runs (it has been brought forward)
    // and this one is to end silently.
    bool InitInstance();

private:
    SingleInstance instance;
    CFaxDoc document;
    std::unique_ptr<CMainFrame> frame;
};
