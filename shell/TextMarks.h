// Marks a text of the plain C++ tables for Qt's translation tools: lupdate
// finds the texts by the marker's name, and the viewer translates them
// under `scope` where it shows them. Defined as Qt defines it, so the
// tables need no Qt.
#pragma once

#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif
