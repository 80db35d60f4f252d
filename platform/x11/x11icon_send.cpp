// SPDX-License-Identifier: MIT
// The icon property sent an image at a time, straight from the image's pixels.
#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>

#include "platform/x11/x11icon.h"

namespace bp {

void SendIconImage(xcb_connection_t* c, xcb_window_t window, xcb_atom_t atom, uint8_t& mode,
                   const TIconImage& image, size_t most) {
  const size_t count = static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height);
  if (image.Width <= 0 || image.Height <= 0 || image.Pixels.size() < count) return;
  // The image as the property holds it: its width and height, then its pixels.
  uint32_t size[2] = {static_cast<uint32_t>(image.Width), static_cast<uint32_t>(image.Height)};
  const uint32_t* pixels = image.Pixels.data();
  const size_t start = 0;
  for (const TIconPiece& piece : IconPieces({&start, 1}, 2 + count, most)) {
    xcb_change_property_request_t request{};
    request.major_opcode = XCB_CHANGE_PROPERTY;
    request.mode = mode;
    request.window = window;
    request.property = atom;
    request.type = XCB_ATOM_CARDINAL;
    request.format = 32;
    request.data_len = static_cast<uint32_t>(piece.To - piece.From);
    // XCB writes the request's length, and the long form of it, in front of parts[2] onwards.
    iovec parts[5] = {};
    parts[2] = {&request, sizeof request};
    size_t used = 1;
    if (piece.From < 2)
      parts[2 + used++] = {size + piece.From, (2 - piece.From) * sizeof(uint32_t)};
    if (piece.To > 2) {
      const size_t from = std::max<size_t>(piece.From, 2) - 2;
      parts[2 + used++] = {const_cast<uint32_t*>(pixels + from),
                           (piece.To - 2 - from) * sizeof(uint32_t)};
    }
    const xcb_protocol_request_t protocol{
        .count = used, .ext = nullptr, .opcode = XCB_CHANGE_PROPERTY, .isvoid = 1};
    xcb_send_request(c, 0, parts + 2, &protocol);
    mode = XCB_PROP_MODE_APPEND;
  }
}

}  // namespace bp
