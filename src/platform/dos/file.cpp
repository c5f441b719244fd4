// The file services on DOS: functions 3Dh (open, access code 0), 3Fh (read)
// and 3Eh (close) of interrupt 21h, and 4400h (device information) to keep
// devices out.
#include "platform/file.h"

#include "platform/core_calls.h"
#include "platform/dos/dos_call.h"
#include "platform/dos/interrupt_entries.h"

volatile uint8_t DeviceErrorRaised;
volatile uint8_t DeviceErrorCode;

namespace {

enum : uint16_t {
  OpenForReading = 0x3D00,
  ReadFromFile = 0x3F00,
  CloseFile = 0x3E00,
  GetDeviceInformation = 0x4400,
  // In the device information: the handle is a character device.
  CharacterDevice = 0x0080,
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

ErrorNumber OpenForReadingOnly(const char* name, FileHandle* handle) {
  dos::Registers r = {OpenForReading, 0, 0, dos::OffsetOf(name)};
  ErrorNumber error = CallFileService(&r);
  if (error == 0) *handle = r.ax;
  return error;
}

bool IsCharacterDevice(FileHandle handle) {
  dos::Registers r = {GetDeviceInformation, static_cast<uint16_t>(handle), 0,
                      0};
  return !dos::CallDos(&r) && (r.dx & CharacterDevice) != 0;
}

}  // namespace

// A script is a file that can be read again from its start.  A device such
// as CON, AUX or NUL (in DOSBox, whose NUL gives 128 bytes at every read) can
// deliver a line without end, which would keep the player from ever looking
// for a stop request: it is refused like a directory, with "access denied".
ErrorNumber PlatformOpenFile(const char* name, FileHandle* handle) {
  ErrorNumber error = OpenForReadingOnly(name, handle);
  if (error != 0 || !IsCharacterDevice(*handle)) return error;
  PlatformCloseFile(*handle);
  return FileAccessDenied;
}

// DOS opens without waiting for anything, so the probe is the plain open: a
// stop file counts whatever it is.
ErrorNumber PlatformOpenProbe(const char* name, FileHandle* handle) {
  return OpenForReadingOnly(name, handle);
}

ErrorNumber PlatformReadFile(FileHandle handle, uint8_t* buffer,
                             uint16_t capacity, uint16_t* count) {
  if (capacity > MaxFileReadSize) capacity = MaxFileReadSize;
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
