// While an InputDrop lives, keys, clicks and wheel turns meant for the program's windows are
// dropped, so that nothing typed while the window waits for the modem is carried out after.
// A message box shown meanwhile still takes its own input.
#pragma once

#include <QObject>

class InputDrop : public QObject {
public:
    InputDrop();
    // Takes in the input that arrived meanwhile, still dropping it, before letting input through.
    ~InputDrop() override;
    InputDrop(const InputDrop&) = delete;
    InputDrop& operator=(const InputDrop&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
