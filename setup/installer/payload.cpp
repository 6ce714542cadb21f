/*
 * Writes and reads the archive behind the installer program. PackPayload lays out header, entries
 * and trailer in one byte array; Open goes the other way, from the trailer at the end of the file
 * to the archive's start, and walks the entry headers into entries_. Extract then reopens the same
 * file and uses the offset, sizes and digest that Open stored, so Open must have succeeded first.
 * A change to the field order or widths has to be made in both PackPayload and Open.
 */
#include "setup/installer/payload.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtEndian>

namespace tess::setup {

namespace {

constexpr char kArchiveMagic[] = "TESSPAYL";
constexpr char kTrailerMagic[] = "TESSPAY1";
// The 8-byte offset plus the 8-byte trailer magic.
constexpr qint64 kTrailerSize = 16;
// The largest file the system carries is the main program.
constexpr quint64 kMaxEntryBytes = quint64(1) << 31;
constexpr quint32 kMaxEntries = 1000;

template <typename T>
void Put(QByteArray& out, T value) {
  char buf[sizeof(T)];
  qToLittleEndian(value, buf);
  out.append(buf, sizeof(T));
}

// Reads from a byte range, refusing to run past it.
class Reader {
 public:
  // Keeps a reference to data, so the byte array must outlive the reader.
  Reader(const QByteArray& data, qsizetype pos) : data_(data), pos_(pos) {}
  template <typename T>
  bool Get(T& value) {
    // When too few bytes are left, value and position stay as they were.
    if (pos_ + qsizetype(sizeof(T)) > data_.size()) return false;
    value = qFromLittleEndian<T>(data_.constData() + pos_);
    pos_ += sizeof(T);
    return true;
  }
  bool Bytes(qsizetype n, QByteArray& out) {
    if (n < 0 || pos_ + n > data_.size()) return false;
    out = data_.mid(pos_, n);
    pos_ += n;
    return true;
  }
  qsizetype Pos() const { return pos_; }

 private:
  const QByteArray& data_;
  qsizetype pos_;
};

// Always returns false, so callers can set the cause and leave in one statement; error may be
// null.
bool Fail(QString* error, const QString& text) {
  if (error) *error = text;
  return false;
}

}  // namespace

bool IsSafePayloadName(const QString& name) {
  if (name.isEmpty() || name.startsWith('/') || name.endsWith('/') || name.contains('\\') ||
      name.contains(QChar(0)))
    return false;
  // Splitting "a//b" yields an empty part and "bin/../x" yields "..", so both are refused.
  for (const QString& part : name.split('/'))
    if (part.isEmpty() || part == "." || part == "..") return false;
  return true;
}

QByteArray PackPayload(const std::vector<PayloadFile>& files, quint64 archiveOffset) {
  // The length is passed because the magic arrays also hold a closing zero byte.
  QByteArray out(kArchiveMagic, 8);
  Put<quint32>(out, static_cast<quint32>(files.size()));
  for (const PayloadFile& f : files) {
    const QByteArray name = f.Name.toUtf8();
    // qCompress puts the size in front; the index has it already.
    const QByteArray stored = qCompress(f.Bytes).mid(4);
    Put<quint16>(out, static_cast<quint16>(name.size()));
    out += name;
    Put<quint32>(out, f.Mode);
    Put<quint64>(out, static_cast<quint64>(f.Bytes.size()));
    Put<quint64>(out, static_cast<quint64>(stored.size()));
    out += QCryptographicHash::hash(f.Bytes, QCryptographicHash::Sha256);
    out += stored;
  }
  Put<quint64>(out, archiveOffset);
  out.append(kTrailerMagic, 8);
  return out;
}

bool Payload::Open(const QString& file, QString* error) {
  file_ = file;
  entries_.clear();
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return Fail(error, in.errorString());
  const qint64 size = in.size();
  // The size test comes first, since a shorter file would make the seek position negative.
  if (size < kTrailerSize || !in.seek(size - kTrailerSize))
    return Fail(error, QStringLiteral("no payload"));
  const QByteArray trailer = in.read(kTrailerSize);
  if (trailer.size() != kTrailerSize || trailer.mid(8) != QByteArray(kTrailerMagic, 8))
    return Fail(error, QStringLiteral("no payload"));
  const quint64 offset = qFromLittleEndian<quint64>(trailer.constData());
  // Being below the file size, the offset also fits the signed position used from here on.
  if (offset >= quint64(size - kTrailerSize)) return Fail(error, QStringLiteral("damaged payload"));
  // Read the index without the file bodies: walk the headers.
  qint64 pos = static_cast<qint64>(offset);
  auto readAt = [&](qint64 at, qint64 n) {
    if (!in.seek(at)) return QByteArray();
    return in.read(n);
  };
  const QByteArray head = readAt(pos, 12);
  if (head.size() != 12 || head.left(8) != QByteArray(kArchiveMagic, 8))
    return Fail(error, QStringLiteral("damaged payload"));
  const quint32 count = qFromLittleEndian<quint32>(head.constData() + 8);
  if (count > kMaxEntries) return Fail(error, QStringLiteral("damaged payload"));
  pos += 12;
  const qint64 end = size - kTrailerSize;
  for (quint32 i = 0; i < count; ++i) {
    const QByteArray lenBytes = readAt(pos, 2);
    if (lenBytes.size() != 2) return Fail(error, QStringLiteral("damaged payload"));
    const quint16 nameLen = qFromLittleEndian<quint16>(lenBytes.constData());
    // Fixed fields take 54 bytes, so a 5-byte name gives 59. With the archive at 1000, the first
    // entry starts at 1012 and its stored bytes at 1071; if 20 are stored, the next entry starts
    // at 1091.
    const qint64 headerSize = 2 + nameLen + 4 + 8 + 8 + 32;
    const QByteArray header = readAt(pos, headerSize);
    if (header.size() != headerSize) return Fail(error, QStringLiteral("damaged payload"));
    // Starts at 2 to skip the name length, which is already known.
    Reader r(header, 2);
    QByteArray name, digest;
    Entry e;
    if (!r.Bytes(nameLen, name) || !r.Get(e.Mode) || !r.Get(e.Size) || !r.Get(e.StoredSize) ||
        !r.Bytes(32, digest))
      return Fail(error, QStringLiteral("damaged payload"));
    e.Name = QString::fromUtf8(name);
    e.Digest = digest;
    e.Offset = static_cast<quint64>(pos + headerSize);
    // StoredSize is limited before it is added to Offset, so the sum cannot wrap around.
    if (!IsSafePayloadName(e.Name) || e.Size > kMaxEntryBytes || e.StoredSize > kMaxEntryBytes ||
        e.Offset + e.StoredSize > quint64(end))
      return Fail(error, QStringLiteral("damaged payload"));
    pos = static_cast<qint64>(e.Offset + e.StoredSize);
    entries_.push_back(e);
  }
  return true;
}

bool Payload::Extract(size_t i, QByteArray& bytes, QString* error) const {
  bytes.clear();
  if (i >= entries_.size()) return Fail(error, QStringLiteral("no such file in the payload"));
  const Entry& e = entries_[i];
  QFile in(file_);
  if (!in.open(QIODevice::ReadOnly) || !in.seek(static_cast<qint64>(e.Offset)))
    return Fail(error, in.errorString());
  QByteArray stored = in.read(static_cast<qint64>(e.StoredSize));
  if (quint64(stored.size()) != e.StoredSize) return Fail(error, QStringLiteral("damaged payload"));
  QByteArray sized;
  // Reserves the four bytes for the size that qUncompress expects in front, big-endian, and that
  // PackPayload cut off. A size of 300 becomes 00 00 01 2C.
  Put<quint32>(sized, 0);
  qToBigEndian(static_cast<quint32>(e.Size), sized.data());
  sized += stored;
  stored.clear();
  // An empty file skips qUncompress, but its digest is still compared below.
  bytes = e.Size == 0 ? QByteArray() : qUncompress(sized);
  if (quint64(bytes.size()) != e.Size ||
      QCryptographicHash::hash(bytes, QCryptographicHash::Sha256) != e.Digest) {
    // Cleared so that a caller never receives bytes that failed the check.
    bytes.clear();
    return Fail(error, QStringLiteral("damaged payload: %1").arg(e.Name));
  }
  return true;
}

}  // namespace tess::setup
