// Creates a child control with its name (as objectName) and its designed place and size.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include <utility>

namespace qv {

template <typename T, typename... Args>
T* Make(QWidget* parent, const char* name, const QRect& geometry, Args&&... args) {
    auto* control = new T(std::forward<Args>(args)..., parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(geometry);
    return control;
}

}  // namespace qv
