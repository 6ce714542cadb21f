// The installer's payload: every file of the system, carried in the
// installer's own program file.
//
//   [ installer program ][ archive ][ offset of the archive: 8 bytes ][ "TESSPAY1" ]
//
//   archive = "TESSPAYL", entry count (4 bytes), then per entry: name length
//   (2), name (UTF-8, relative, "/" between folders), mode (4), size (8),
//   stored size (8), SHA-256 of the file (32), the zlib-compressed bytes.
//   Numbers are little-endian.
//
// The installer reads the index once and unpacks one file at a time, each
// checked against its digest: a damaged or cut-off setup file is reported as
// such instead of installing damaged programs.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace tess::setup {

struct PayloadFile {
  QString Name;  // below the install folder
  quint32 Mode = 0644;
  QByteArray Bytes;
};

// The archive and its trailer, to be appended to the installer program.
// archiveOffset: where the archive will start (the installer's size).
QByteArray PackPayload(const std::vector<PayloadFile>& files, quint64 archiveOffset);

class Payload {
 public:
  struct Entry {
    QString Name;
    quint32 Mode = 0;
    quint64 Size = 0;
    quint64 StoredSize = 0;
    QByteArray Digest;
    quint64 Offset = 0;  // of the stored bytes in the file
  };

  // Reads the index of the payload carried at the end of file. False, with
  // the cause in error, when there is none or it is damaged.
  bool Open(const QString& file, QString* error = nullptr);

  const std::vector<Entry>& Entries() const { return entries_; }

  // The bytes of entry i, checked. False with the cause when damaged.
  bool Extract(size_t i, QByteArray& bytes, QString* error = nullptr) const;

 private:
  QString file_;
  std::vector<Entry> entries_;
};

// A payload name is a relative path without "." or ".." parts.
bool IsSafePayloadName(const QString& name);

}  // namespace tess::setup
