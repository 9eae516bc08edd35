#pragma once

// 1 when folder is the Windows folder or lies inside it, or is a Program Files folder
// itself (either registry view's, so both under WoW64), in whatever spelling: another
// case, a short form, another drive or a link that leads there. An installation
// there would mix its files with the system's, and its removal delete them by name.
// folder is a drive path that the form check accepted.
int IsSystemFolder(const char* folder);
