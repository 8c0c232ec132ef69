// What the window takes from the system beyond its controls: the cursor
// that the window under the pointer asks for, and the user's list
// separator.
#ifndef TESSARIN_WIN32_SYSTEM_H_
#define TESSARIN_WIN32_SYSTEM_H_

// Shows at once the cursor that the window under the pointer asks for, as
// if the pointer had moved.
void RefreshCursor();
// Returns the separator of the report's CSV fields: the user's list
// separator, where a spreadsheet that opens the file splits its columns
// (";" where a comma is the decimal sign), or "," where that is not one
// character fit to separate fields.
[[nodiscard]] char ReportSeparator();

#endif  // TESSARIN_WIN32_SYSTEM_H_
