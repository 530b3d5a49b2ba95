#pragma once

// The remote's few keys as the program reads them from key events. Any thread.
namespace TvKeys {

// OK: Select, Enter, Return (number-pad Enter arrives as Enter).
bool isOk(int key);
// The keyboard's OK alone: Enter or Return, without the remote's Select.
bool isEnter(int key);
// OK or the space bar, for the controls whose Parts take Space as OK too.
bool isOkOrSpace(int key);
// Back: Escape or the remote's Back key.
bool isBack(int key);
// The menu action: the context-menu key or F10.
bool isMenu(int key);

} // namespace TvKeys
