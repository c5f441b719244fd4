// Video services on a PC through interrupt 10h.
#include "platform/video.h"

#include "platform/dos/dos_call.h"

namespace {

enum : uint16_t {
  SetVideoMode = 0x0000,
  ReadCharacterAndAttribute = 0x0800,
  WriteCharacterAndAttribute = 0x0900,
  WriteTeletype = 0x0E00,
  GetVideoMode = 0x0F00,
};
enum : uint8_t {
  ColourText80x25 = 3,
  MonochromeText = 7,
  ModeNumberMask = 0x7F,  // bit 7 only tells that the last set kept memory
  BlinkBit = 0x80,
};

uint8_t screenAttribute;
uint8_t activePage;

bool IsTextMode(uint8_t mode) {
  return mode <= ColourText80x25 || mode == MonochromeText;
}

// Mode in the low byte, active page in the high byte.
uint16_t CurrentModeAndPage() {
  dos::Registers r = {GetVideoMode, 0, 0, 0};
  dos::CallVideoBios(&r);
  return static_cast<uint16_t>((r.bx & 0xFF00) | (r.ax & 0xFF));
}

void WriteAttributedCharacter(uint8_t character) {
  uint16_t page = static_cast<uint16_t>(activePage << 8);
  dos::Registers r = {
      static_cast<uint16_t>(WriteCharacterAndAttribute | character),
      static_cast<uint16_t>(page | screenAttribute), 1, 0};
  dos::CallVideoBios(&r);
}

// Teletype output moves the cursor: one column on for a character (it
// rewrites the character and keeps the attribute just written), the first
// column for CR, one line down for LF, scrolling on the bottom line.
void WriteTeletypeCharacter(uint8_t character) {
  dos::Registers r = {static_cast<uint16_t>(WriteTeletype | character),
                      static_cast<uint16_t>(activePage << 8), 0, 0};
  dos::CallVideoBios(&r);
}

}  // namespace

void PlatformPrepareVideo() {
  uint16_t modeAndPage = CurrentModeAndPage();
  if (!IsTextMode(modeAndPage & ModeNumberMask)) {
    dos::Registers r = {SetVideoMode | ColourText80x25, 0, 0, 0};
    dos::CallVideoBios(&r);
    modeAndPage = CurrentModeAndPage();
  }
  activePage = static_cast<uint8_t>(modeAndPage >> 8);
  dos::Registers r = {ReadCharacterAndAttribute,
                      static_cast<uint16_t>(activePage << 8), 0, 0};
  dos::CallVideoBios(&r);
  screenAttribute = static_cast<uint8_t>((r.ax >> 8) & ~BlinkBit);
}

void PlatformWriteScreen(const uint8_t* text, uint8_t length) {
  for (uint8_t i = 0; i < length; i++) {
    uint8_t c = text[i];
    if (c != '\r' && c != '\n') WriteAttributedCharacter(c);
    WriteTeletypeCharacter(c);
  }
}
