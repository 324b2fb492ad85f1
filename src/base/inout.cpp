/*
 * Converts typed arrays and values between the machine's order and the stream's byte order on top
 * of two raw virtual calls, read and write. Every typed write funnels into writeSwapped and every
 * typed read into readSwapped. The single-value reads raise the read error when no whole element
 * came back. TMemInOut supplies read and write over a realloc-grown buffer whose position may sit
 * past the end.
 */
#include "base/inout.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/file.h"

namespace {

// Elements are swapped through a scratch block of this many bytes, so that large sample
// arrays are written in few calls without swapping the caller's data in place.
constexpr int kScratchBytes = 4096;

// Reverses the bytes of each element in place: for size 4, bytes 01 02 03 04 become 04 03 02 01.
void reverseEach(uint8_t* p, int count, int size) {
    for (int i = 0; i < count; ++i, p += size)
        std::reverse(p, p + size);
}

} // namespace

TInOut::~TInOut() = default;

void TInOut::writeSwapped(const void* v, int count, int size) {
    if (count <= 0) return;
    const uint8_t* src = static_cast<const uint8_t*>(v);
    // A little-endian stream matches the machine, and single bytes have no order, so the data goes
    // out unchanged.
    if (m_order == kLittleEndian || size == 1) {
        write(src, size_t(count) * size);
        return;
    }
    uint8_t scratch[kScratchBytes];
    // Gives 1024 elements per pass for size 4, so 3000 floats are written in passes of 1024, 1024
    // and 952.
    const int perBlock = kScratchBytes / size;
    while (count > 0) {
        const int n = std::min(count, perBlock);
        std::memcpy(scratch, src, size_t(n) * size);
        reverseEach(scratch, n, size);
        write(scratch, size_t(n) * size);
        src += size_t(n) * size;
        count -= n;
    }
}

int TInOut::readSwapped(void* v, int count, int size) {
    if (count <= 0) return 0;
    uint8_t* dst = static_cast<uint8_t*>(v);
    const size_t got = read(dst, size_t(count) * size);
    // A short read drops any partial element: 10 bytes read with size 4 gives 2, and only those 2
    // are reversed.
    const int whole = int(got / size);
    if (m_order == kBigEndian && size > 1) reverseEach(dst, whole, size);
    return whole;
}

void TInOut::readExactly(void* v, size_t bytes) {
    if (read(v, bytes) != bytes) raiseReadError();
}

void TInOut::writeBytes(const uint8_t* v, int count) {
    writeSwapped(v, count, 1);
}
int TInOut::readBytes(uint8_t* v, int count) {
    return readSwapped(v, count, 1);
}
void TInOut::writeInt16s(const int16_t* v, int count) {
    writeSwapped(v, count, 2);
}
int TInOut::readInt16s(int16_t* v, int count) {
    return readSwapped(v, count, 2);
}
void TInOut::writeInt32s(const int32_t* v, int count) {
    writeSwapped(v, count, 4);
}
int TInOut::readInt32s(int32_t* v, int count) {
    return readSwapped(v, count, 4);
}
void TInOut::writeFloats(const float* v, int count) {
    writeSwapped(v, count, 4);
}
int TInOut::readFloats(float* v, int count) {
    return readSwapped(v, count, 4);
}
void TInOut::writeDoubles(const double* v, int count) {
    writeSwapped(v, count, 8);
}
int TInOut::readDoubles(double* v, int count) {
    return readSwapped(v, count, 8);
}

uint8_t TInOut::readByte() {
    uint8_t v;
    // Zero elements back means the data ended; raiseReadError does not return.
    if (readBytes(&v, 1) != 1) raiseReadError();
    return v;
}

int16_t TInOut::readInt16() {
    int16_t v;
    if (readInt16s(&v, 1) != 1) raiseReadError();
    return v;
}

int32_t TInOut::readInt32() {
    int32_t v;
    if (readInt32s(&v, 1) != 1) raiseReadError();
    return v;
}

float TInOut::readFloat() {
    float v;
    if (readFloats(&v, 1) != 1) raiseReadError();
    return v;
}

double TInOut::readDouble() {
    double v;
    if (readDoubles(&v, 1) != 1) raiseReadError();
    return v;
}

void TInOut::writeStr(const TStr& s) {
    writeInt32(s.length());
    write(s.c_str(), size_t(s.length()));
}

TStr TInOut::readStr() {
    const int32_t length = readInt32();
    if (length < 0) raiseReadError();
    char buf[kMaxText];
    // At most kMaxText bytes are kept. A length of 25000 keeps 10000, and the loop below drops the
    // other 15000 in reads of 10000 and 5000.
    const int kept = std::min<int32_t>(length, kMaxText);
    readExactly(buf, size_t(kept));
    TStr text(buf, kept);
    // The rest of an over-long text is read and dropped so that the stream stays in step.
    for (int32_t left = length - kept; left > 0;) {
        const int n = std::min<int32_t>(left, kMaxText);
        readExactly(buf, size_t(n));
        left -= n;
    }
    return text;
}

void TInOut::writePoint(int32_t x, int32_t y) {
    const int32_t v[2] = {x, y};
    writeInt32s(v, 2);
}

void TInOut::readPoint(int32_t& x, int32_t& y) {
    int32_t v[2];
    if (readInt32s(v, 2) != 2) raiseReadError();
    x = v[0];
    y = v[1];
}

void TInOut::writeRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const int32_t v[4] = {left, top, right, bottom};
    writeInt32s(v, 4);
}

void TInOut::readRect(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) {
    int32_t v[4];
    if (readInt32s(v, 4) != 4) raiseReadError();
    left = v[0];
    top = v[1];
    right = v[2];
    bottom = v[3];
}

// --- TMemInOut ---

TMemInOut::TMemInOut(const TStr& name) : m_name(name) {}

TMemInOut::TMemInOut(const void* data, size_t bytes, const TStr& name) : m_name(name) {
    // The initial data is copied through write, which grows the buffer; rewinding then makes reads
    // start at the beginning.
    write(data, bytes);
    m_pos = 0;
}

TMemInOut::~TMemInOut() {
    std::free(m_data);
}

size_t TMemInOut::read(void* data, size_t bytes) {
    // A position at or past the end, which seek allows, reads nothing.
    if (m_pos >= m_size) return 0;
    const size_t n = std::min(bytes, m_size - m_pos);
    std::memcpy(data, m_data + m_pos, n);
    m_pos += n;
    return n;
}

void TMemInOut::write(const void* data, size_t bytes) {
    if (bytes == 0) return;
    const size_t end = m_pos + bytes;
    // A position plus length that wraps around size_t is treated as a write error.
    if (end < m_pos) raiseError(msgFileWriteError.setParam(1, m_name));
    if (end > m_capacity) {
        // Capacity at least doubles from a floor of 256 and is never less than needed. Writing 300
        // bytes into an empty stream allocates 300; 100 more bytes then give 600.
        size_t capacity = std::max<size_t>(m_capacity * 2, 256);
        if (capacity < end) capacity = end;
        void* grown = std::realloc(m_data, capacity);
        if (!grown) raiseError(msgFileWriteError.setParam(1, m_name));
        m_data = static_cast<uint8_t*>(grown);
        m_capacity = capacity;
    }
    // After a seek past the end, the gap between the old size and the position is zeroed before
    // the new bytes land.
    if (m_pos > m_size) std::memset(m_data + m_size, 0, m_pos - m_size);
    std::memcpy(m_data + m_pos, data, bytes);
    m_pos = end;
    m_size = std::max(m_size, end);
}

void TMemInOut::raiseReadError() {
    raiseError(msgFileReadError.setParam(1, m_name));
}
