// Qt-free twins of the helpers the command-line QR mode needs: the message cipher, SHA-1,
// Windows-1252, the QR image and PNG files (URL encoding has a Qt-free form of its own in
// common/UrlEncoding.h). They produce exactly what the editor's shared helpers produce
// (EncryptString, Sha1Hex, RenderQRCodeBitmap); the tests hold them to that.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tamsel::editor::qrcli {

// UTF-8 text to Windows-1252 bytes; characters without a Windows-1252 form become '?'.
std::string utf8ToWindows1252(const std::string& utf8);

// ChaCha20 of the UTF-8 bytes under the system's key and nonce (TAMSEL_CIPHER_KEY and
// TAMSEL_CIPHER_NONCE override them, as for the other programs), as upper-case hex.
std::string encryptStringHex(const std::string& utf8);
// SHA-1 of the Windows-1252 bytes of the text, 40 lower-case hex digits.
std::string sha1Hex(const std::string& utf8);
// JSON string literal (with its quotes) as a compact JSON writer gives it.
std::string jsonString(const std::string& utf8);

// A 500 x 500 image: mono (one byte per pixel, 0 black, 255 white) until an overlay is
// drawn, then RGB (three bytes per pixel).
struct QrImage {
    int size = 0;
    bool rgb = false;
    std::vector<unsigned char> pixels;
    bool empty() const { return size == 0; }
    // Colour of a pixel as 0xRRGGBB.
    std::uint32_t pixel(int x, int y) const;
};

constexpr int kQrImageSize = 500;

// Encodes the text (UTF-8, converted to Windows-1252) at error-correction index 0..3 and
// draws the 500 x 500 code with its three-module white border; empty when the text cannot
// be encoded. When logoPath is not empty the PNG there is stretched over the image;
// *logoError explains a logo that could not be read (the code is then left without it).
QrImage renderQrImage(const std::string& utf8Text, int errorCorrectionIndex, const std::string& logoPath,
                      std::string* logoError = nullptr);

// Writes the image as PNG to a temporary file beside path and renames it into place.
bool writePngAtomically(const QrImage& image, const std::string& path, std::string* error);

// Reads a PNG file as 8-bit RGBA (for logos).
bool readPngRgba(const std::string& path, int& width, int& height, std::vector<unsigned char>& rgba,
                 std::string* error);

}  // namespace tamsel::editor::qrcli
