// The file services on DOS: functions 3Dh (open, access code 0), 3Fh (read)
// and 3Eh (close) of interrupt 21h.
#include "platform/file.h"

#include "platform/dos/dos_call.h"
#include "platform/dos/interrupt_entries.h"
#include "player/end_program.h"

volatile uint8_t DeviceErrorRaised;
volatile uint8_t DeviceErrorCode;

namespace {

enum : uint16_t {
  OpenForReading = 0x3D00,
  ReadFromFile = 0x3F00,
  CloseFile = 0x3E00,
  MaxReadSize = 128,
};

// A service's error number.  When a device failed meanwhile, the handler
// of interrupt 24h answered "fail" and DOS reports 83 ("fail on INT 24");
// the number the player reports is 150 plus the device error code instead.
ErrorNumber CallFileService(dos::Registers* r) {
  DeviceErrorRaised = 0;
  if (!dos::CallDos(r)) return 0;
  if (DeviceErrorRaised != 0) return OnDeviceError(DeviceErrorCode);
  return r->ax;
}

}  // namespace

ErrorNumber PlatformOpenFile(const char* name, FileHandle* handle) {
  dos::Registers r = {OpenForReading, 0, 0, dos::OffsetOf(name)};
  ErrorNumber error = CallFileService(&r);
  if (error == 0) *handle = r.ax;
  return error;
}

// DOS opens without waiting for anything, so the probe is the same open.
ErrorNumber PlatformOpenProbe(const char* name, FileHandle* handle) {
  return PlatformOpenFile(name, handle);
}

ErrorNumber PlatformReadFile(FileHandle handle, uint8_t* buffer,
                             uint16_t capacity, uint16_t* count) {
  if (capacity > MaxReadSize) capacity = MaxReadSize;
  dos::Registers r = {ReadFromFile, static_cast<uint16_t>(handle), capacity,
                      dos::OffsetOf(buffer)};
  ErrorNumber error = CallFileService(&r);
  *count = error == 0 ? r.ax : 0;
  return error;
}

ErrorNumber PlatformCloseFile(FileHandle handle) {
  dos::Registers r = {CloseFile, static_cast<uint16_t>(handle), 0, 0};
  return CallFileService(&r);
}
