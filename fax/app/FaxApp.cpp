#include "FaxApp.h"

#include "DataFolder.h"
#include "MainFrame.h"
#include "MessageBox.h"
#include "Pause.h"
#include "Pictures.h"
#include "StringTable.h"

#include <QThread>

CFaxApp::CFaxApp(int& argc, char** argv)
    : QApplication(argc, argv)
{
    LoadPictures();
    setApplicationName(LoadResString(IDR_MAINFRAME_TITLE));
    setApplicationVersion(PELORIN_VERSION);
    // The menu entry's name, by which Wayland desktops match the window to its entry.
    setDesktopFileName("halvane-quenmar");
    setWindowIcon(QIcon(":/pictures/quenmar.png"));
}

CFaxApp::~CFaxApp()
{
    SetPauseHook(nullptr);
}

bool CFaxApp::InitInstance(int& exitStatus)
{
    exitStatus = 0;
    const DataFolder dataFolder = PrepareDataFolder();
    if (!dataFolder.failure.empty()) {
        ShowMessage(dataFolder.failure.c_str());
        exitStatus = 1;
        return false;
    }
    instance = std::make_unique<SingleInstance>(SingleInstance::KeyFor(dataFolder.path));
    if (instance->AskRunningInstance())
        return false;
    instance->Listen([this] {
        if (frame != nullptr)
            frame->ComeForward();
    });
    log.SetPath(dataFolder.path + kFaxLogName);
    document = std::make_unique<CFaxDoc>(log, dataFolder.path);
    // The modem's fixed pauses on the window's thread (the setup dialogs') keep the window
    // painted, but take no user input; a download waits on a thread of its own.
    SetPauseHook([this] {
        if (QThread::currentThread() == thread())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    frame = std::make_unique<CMainFrame>(log, *document);
    frame->show();
    frame->activateWindow();
    return true;
}
