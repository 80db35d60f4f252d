// SPDX-License-Identifier: MIT
#include "platform/win32/win32frame.h"

#include "platform/win32/win32dpi.h"

namespace bp {

TStyleBits StyleBits(const TWindowStyle& s) {
  const bool sizeable = s.Frame == TWindowFrame::Sizeable || s.Frame == TWindowFrame::SizeableTool;
  TStyleBits bits;
  // Only the base style depends on NoFrame; the system menu and minimise bits below are added to a
  // popup too when asked for.
  bits.Style = s.Frame == TWindowFrame::NoFrame ? WS_POPUP : WS_OVERLAPPED | WS_CAPTION;
  if (sizeable) bits.Style |= WS_THICKFRAME;
  if (s.SystemMenu) bits.Style |= WS_SYSMENU;
  if (s.Minimize) bits.Style |= WS_MINIMIZEBOX;
  if (s.Maximize && sizeable) bits.Style |= WS_MAXIMIZEBOX;
  // Independent of the sizing border: SizeableTool ends with both WS_THICKFRAME and
  // WS_EX_TOOLWINDOW.
  if (s.Frame == TWindowFrame::Tool || s.Frame == TWindowFrame::SizeableTool)
    bits.ExStyle |= WS_EX_TOOLWINDOW;
  if (s.Frame == TWindowFrame::Dialog) bits.ExStyle |= WS_EX_DLGMODALFRAME;
  return bits;
}

RECT OuterRect(const TStyleBits& bits, const TRect& client, UINT dpi) {
  // The bits must be those the window has, or its client area comes out another size.
  return OuterRectForDpi(bits.Style, bits.ExStyle, client, dpi);
}

}  // namespace bp
