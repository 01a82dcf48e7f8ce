#pragma once
// How much text the program's QR picture holds, for the logic that makes the texts it shows; the
// picture itself comes with qrpicture.h.

namespace tavelro {

// The longest text the picture holds. An empty or longer text leaves the picture white, and the
// dialog's QR log-in then cannot be used.
constexpr int QrPictureMaxBytes = 119;

} // namespace tavelro
