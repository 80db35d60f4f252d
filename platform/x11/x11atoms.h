// SPDX-License-Identifier: MIT
// The atoms the X11 backend interns for its windows, in one batch with those of x11manage.
#pragma once

namespace bp {

enum TAtomId {
  aWmProtocols,
  aWmDeleteWindow,
  aNetWmName,
  aUtf8String,
  aNetWmIcon,
  aNetWmPid,
  aNetStartupId,
  aNetStartupInfoBegin,
  aNetStartupInfo,
  aAtomCount
};
inline const char* const kAtomNames[aAtomCount] = {
    "WM_PROTOCOLS",     "WM_DELETE_WINDOW", "_NET_WM_NAME",    "UTF8_STRING",
    "_NET_WM_ICON",     "_NET_WM_PID",      "_NET_STARTUP_ID", "_NET_STARTUP_INFO_BEGIN",
    "_NET_STARTUP_INFO"};

}  // namespace bp
