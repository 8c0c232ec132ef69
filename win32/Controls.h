// The controls that the main window is built from, one family a header:
// thin classes over the Win32 controls (Control.h), with the scaling and
// fonts they are drawn at, the texts they hold as wide strings, and the file
// dialog and the system's settings that the window uses beside them.
#ifndef TESSARIN_WIN32_CONTROLS_H_
#define TESSARIN_WIN32_CONTROLS_H_

#include "Bars.h"
#include "Button.h"
#include "Containers.h"
#include "Control.h"
#include "Edit.h"
#include "FileDialog.h"
#include "Fonts.h"
#include "Labels.h"
#include "Memo.h"
#include "PopupMenu.h"
#include "System.h"
#include "WideText.h"

#endif  // TESSARIN_WIN32_CONTROLS_H_
