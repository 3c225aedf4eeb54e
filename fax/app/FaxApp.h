// The windowed program: one instance per user and data folder, the main frame with the list.
#pragma once

#include "FaxDoc.h"
#include "FaxLog.h"
#include "SingleInstance.h"

#include <QApplication>

#include <memory>

class CMainFrame;

class CFaxApp : public QApplication {
    Q_OBJECT

public:
    CFaxApp(int& argc, char** argv);
    ~CFaxApp() override;

    // Shows the main window. Otherwise returns the exit status: 0 when another instance runs
    // (it has been brought forward), 1 when there is no usable data folder (the user is told).
    bool InitInstance(int& exitStatus);

private:
    std::unique_ptr<SingleInstance> instance; // made once the data folder is known
    CFaxLog log;
    std::unique_ptr<CFaxDoc> document; // made once the data folder is known
    std::unique_ptr<CMainFrame> frame;
};
