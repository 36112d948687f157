// Script text and Qt's strings are both UTF-16; these convert without re-encoding.
#pragma once

#include <QString>

#include "util/text.h"

namespace orv {

inline QString qtText(TextView text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

inline Text scriptText(const QString& text) {
  return text.toStdU16String();
}

}  // namespace orv
