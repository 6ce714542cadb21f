// Build tool: appends the payload to the installer program.
//   pack_payload <output> <installer program> <name>=<file>...
// Each file keeps its mode: programs stay executable once installed.
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <sys/stat.h>

#include "setup/installer/payload.h"

// Reads all input before it opens the output, so a bad argument leaves an existing output file
// untouched. Returns 2 for wrong usage and 1 for a failed read or write; without any name=file
// pair it still writes a payload, with zero entries.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <output> <installer> <name>=<file>...\n", argv[0]);
    return 2;
  }
  QFile stub(QFile::decodeName(argv[2]));
  if (!stub.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "pack_payload: cannot read %s\n", argv[2]);
    return 1;
  }
  const QByteArray program = stub.readAll();
  std::vector<tess::setup::PayloadFile> files;
  for (int i = 3; i < argc; ++i) {
    const QString arg = QFile::decodeName(argv[i]);
    // Splits at the first "=": "bin/a=out/x=1" gives the name "bin/a" and the file "out/x=1".
    const qsizetype eq = arg.indexOf('=');
    tess::setup::PayloadFile f;
    f.Name = arg.left(eq);
    QFile in(arg.mid(eq + 1));
    struct stat st {};
    // Without "=" eq is -1 and mid(0) takes the whole argument as the file, so eq is tested before
    // the open.
    if (eq <= 0 || !tess::setup::IsSafePayloadName(f.Name) || !in.open(QIODevice::ReadOnly) ||
        ::stat(QFile::encodeName(in.fileName()).constData(), &st) != 0) {
      std::fprintf(stderr, "pack_payload: cannot read %s\n", argv[i]);
      return 1;
    }
    // Any execute bit counts: 0750 becomes 0755, 0640 becomes 0644.
    f.Mode = (st.st_mode & 0111) ? 0755 : 0644;
    f.Bytes = in.readAll();
    files.push_back(std::move(f));
  }
  QFile out(QFile::decodeName(argv[1]));
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(program) != program.size()) {
    std::fprintf(stderr, "pack_payload: cannot write %s\n", argv[1]);
    return 1;
  }
  const QByteArray archive = tess::setup::PackPayload(files, static_cast<quint64>(program.size()));
  // flush brings out write errors still held in the buffer.
  if (out.write(archive) != archive.size() || !out.flush()) {
    std::fprintf(stderr, "pack_payload: cannot write %s\n", argv[1]);
    out.remove();
    return 1;
  }
  out.close();
  ::chmod(argv[1], 0755);
  return 0;
}
