// The self-test window: runs the test sequence and holds its report.
#pragma once

#include <QWidget>

#include "console/app_context.h"

namespace qv {

class TSLDriver;

class TSelfTestForm : public QWidget {
    Q_OBJECT

public:
    explicit TSelfTestForm(AppContext& context, QWidget* parent = nullptr);

    TSLDriver* Driver = nullptr;  // the main window's driver, set before each run
    bool TestFinished = false;

    // Runs the whole self-test and its save dialog; returns when they are over.
    void Button1Click();

private:
    AppContext& context_;
};

}  // namespace qv
