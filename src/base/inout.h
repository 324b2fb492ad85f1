// Typed binary stream with a byte order. Every file format of the program (structure
// files, WAV and AIFF chunks, sample maps, undo snapshots) is read and written through
// this class, so that swapping between the machine's order and the file's order lives in
// one place. The machine is little-endian; order 0 is therefore a plain copy.
//
// Thread: user-interface thread only (files are never touched by the audio thread).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/tlist.h"

class TInOut : public TBase {
  public:
    enum { kLittleEndian = 0, kBigEndian = 1 };
    // Texts longer than this are read in full but only this many bytes are kept.
    static constexpr int kMaxText = 10000;

    virtual ~TInOut();

    void setByteOrder(int order) { m_order = order == kBigEndian ? kBigEndian : kLittleEndian; }
    int byteOrder() const { return m_order; }

    // Raw bytes: the source or sink. read returns the number of bytes read (short only at
    // the end of the data); write writes all bytes or raises the sink's write error.
    virtual size_t read(void* data, size_t bytes) = 0;
    virtual void write(const void* data, size_t bytes) = 0;

    // Arrays, each element converted between the machine's order and the stream's order
    // (a double is reversed as a whole 8-byte value). Reads return the number of whole
    // elements read; a negative count counts as 0.
    void writeBytes(const uint8_t* v, int count);
    int readBytes(uint8_t* v, int count);
    void writeInt16s(const int16_t* v, int count);
    int readInt16s(int16_t* v, int count);
    void writeInt32s(const int32_t* v, int count);
    int readInt32s(int32_t* v, int count);
    void writeFloats(const float* v, int count);
    int readFloats(float* v, int count);
    void writeDoubles(const double* v, int count);
    int readDoubles(double* v, int count);

    // Single values. A read that cannot get the whole value raises the read error.
    void writeByte(uint8_t v) { writeBytes(&v, 1); }
    void writeInt16(int16_t v) { writeInt16s(&v, 1); }
    void writeInt32(int32_t v) { writeInt32s(&v, 1); }
    void writeFloat(float v) { writeFloats(&v, 1); }
    void writeDouble(double v) { writeDoubles(&v, 1); }
    uint8_t readByte();
    int16_t readInt16();
    int32_t readInt32();
    float readFloat();
    double readDouble();

    // Text: int32 length, then the bytes, no terminating zero. A negative length or a
    // text cut short by the end of the data raises the read error.
    void writeStr(const TStr& s);
    TStr readStr();

    // Point: x, y. Rectangle: left, top, right, bottom. All int32.
    void writePoint(int32_t x, int32_t y);
    void readPoint(int32_t& x, int32_t& y);
    void writeRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void readRect(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom);

  protected:
    // Raises the error that says the data ended early or could not be read.
    [[noreturn]] virtual void raiseReadError() = 0;

  private:
    void writeSwapped(const void* v, int count, int size);
    int readSwapped(void* v, int count, int size);
    void readExactly(void* v, size_t bytes);

    int m_order = kLittleEndian;
};

// A stream over a growable block of memory: the in-memory twin of a file, for data that
// is built or parsed without touching the disk. Read errors raise the file read message
// with the stream's name as the path.
class TMemInOut : public TInOut {
  public:
    explicit TMemInOut(const TStr& name = TStr());
    TMemInOut(const void* data, size_t bytes, const TStr& name = TStr());
    ~TMemInOut() override;
    TMemInOut(const TMemInOut&) = delete;
    TMemInOut& operator=(const TMemInOut&) = delete;

    size_t read(void* data, size_t bytes) override;
    void write(const void* data, size_t bytes) override;

    const uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }
    size_t position() const { return m_pos; }
    // Past the end is allowed: reads there get nothing, a write pads the gap with zeros.
    void seek(size_t pos) { m_pos = pos; }

  protected:
    [[noreturn]] void raiseReadError() override;

  private:
    uint8_t* m_data = nullptr;
    size_t m_size = 0, m_capacity = 0, m_pos = 0;
    TStr m_name;
};
