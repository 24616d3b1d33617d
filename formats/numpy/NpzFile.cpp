#include "formats/numpy/NpzFile.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include "formats/Printable.h"
#include "formats/numpy/NpyFile.h"
#include "platform/libraries/ZipLibrary.h"

namespace orvanel {

namespace {

constexpr std::string_view kMemberSuffix = ".npy";
constexpr std::size_t kSkipBuffer = std::size_t(64) << 10;

// libzip's functions, once ListNpz or ReadNpz has loaded the library.
const ZipLibrary& Lib() { return **Zip(); }

// libzip reads the archive through this callback, so files, tests and fuzzers share one path.
class ZipInput {
 public:
  explicit ZipInput(ByteSource& source) : source_(source) { Lib().zip_error_init(&error_); }
  ~ZipInput() { Lib().zip_error_fini(&error_); }
  ZipInput(const ZipInput&) = delete;
  ZipInput& operator=(const ZipInput&) = delete;

  static zip_int64_t Callback(void* self, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    return static_cast<ZipInput*>(self)->Handle(data, len, cmd);
  }

 private:
  zip_int64_t Handle(void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    const std::uint64_t size = source_.Size();
    switch (cmd) {
      case ZIP_SOURCE_OPEN:
        pos_ = 0;
        return 0;
      case ZIP_SOURCE_READ: {
        if (pos_ >= size) return 0;
        const std::uint64_t want =
            std::min<std::uint64_t>({len, size - pos_, std::uint64_t(1) << 30});
        const std::size_t got = source_.ReadAt(pos_, data, static_cast<std::size_t>(want));
        if (got < want) {
          Lib().zip_error_set(&error_, ZIP_ER_READ, 0);
          return -1;
        }
        pos_ += got;
        return static_cast<zip_int64_t>(got);
      }
      case ZIP_SOURCE_CLOSE:
      case ZIP_SOURCE_FREE:
        return 0;
      case ZIP_SOURCE_STAT: {
        // ZIP_SOURCE_GET_ARGS spelled out: the macro calls zip_error_set by its linked name.
        if (len < sizeof(zip_stat_t)) {
          Lib().zip_error_set(&error_, ZIP_ER_INVAL, 0);
          return -1;
        }
        auto* st = static_cast<zip_stat_t*>(data);
        Lib().zip_stat_init(st);
        st->size = size;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR:
        return Lib().zip_error_to_data(&error_, data, len);
      case ZIP_SOURCE_SEEK: {
        const zip_int64_t to = Lib().zip_source_seek_compute_offset(pos_, size, data, len, &error_);
        if (to < 0) return -1;
        pos_ = static_cast<std::uint64_t>(to);
        return 0;
      }
      case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(pos_);
      case ZIP_SOURCE_SUPPORTS:
        return Lib().zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
            ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, -1);
      default:
        Lib().zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

  ByteSource& source_;
  std::uint64_t pos_ = 0;
  zip_error_t error_;
};

struct ArchiveCloser {
  void operator()(zip_t* archive) const { Lib().zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

// One member as a byte source of its declared uncompressed size. A stored member seeks in
// place; a compressed one is inflated forward, skipping what lies between the reads, and
// starts over only if asked to go back (the .npy reader never does after its header).
class MemberSource final : public ByteSource {
 public:
  MemberSource(zip_t* archive, zip_uint64_t index, const zip_stat_t& stat)
      : archive_(archive),
        index_(index),
        size_(stat.size),
        seekable_(stat.comp_method == ZIP_CM_STORE && stat.encryption_method == ZIP_EM_NONE) {}
  ~MemberSource() override { Close(); }
  MemberSource(const MemberSource&) = delete;
  MemberSource& operator=(const MemberSource&) = delete;

  // Opens the member; refused (naming no file) when libzip cannot: an unknown method, encryption.
  Status Open() {
    file_ = Lib().zip_fopen_index(archive_, index_, 0);
    if (file_ == nullptr)
      return Refuse(std::string("cannot be opened: ") + Lib().zip_strerror(archive_));
    pos_ = 0;
    return {};
  }

  std::uint64_t Size() const override { return size_; }
  bool Compressed() const { return !seekable_; }

  // Inflates what is left of a compressed member to the end of its stream, so that libzip
  // compares the member's CRC-32 and size with what the archive declares. Refused (naming no
  // file) when they differ or the stream is damaged.
  Status InflateToEnd(const CancelCheck& cancelled) {
    if (file_ == nullptr) return Refuse("it cannot be read again");
    skip_.resize(kSkipBuffer);
    for (;;) {
      if (cancelled && cancelled()) return Refuse("the read was cancelled");
      const zip_int64_t n = Lib().zip_fread(file_, skip_.data(), skip_.size());
      if (n == 0) break;
      if (n < 0) return Refuse(std::string("it is damaged: ") + Lib().zip_file_strerror(file_));
      pos_ += static_cast<std::uint64_t>(n);
      if (pos_ > size_) break;
    }
    if (pos_ != size_)
      return Refuse("it is damaged: it inflates to " +
                    std::string(pos_ > size_ ? "more than " : "") + std::to_string(pos_) +
                    " bytes, the archive says " + std::to_string(size_));
    return {};
  }

  std::size_t ReadAt(std::uint64_t offset, void* dest, std::size_t count) override {
    if (file_ == nullptr || offset >= size_) return 0;
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset));
    if (!MoveTo(offset)) return 0;
    std::size_t done = 0;
    while (done < count) {
      const zip_int64_t n =
          Lib().zip_fread(file_, static_cast<std::uint8_t*>(dest) + done, count - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    pos_ += done;
    return done;
  }

 private:
  void Close() {
    if (file_ != nullptr) Lib().zip_fclose(file_);
    file_ = nullptr;
  }

  bool MoveTo(std::uint64_t offset) {
    if (offset == pos_) return true;
    if (seekable_) {
      if (offset > std::uint64_t(std::numeric_limits<zip_int64_t>::max()) ||
          Lib().zip_fseek(file_, static_cast<zip_int64_t>(offset), SEEK_SET) != 0)
        return false;
      pos_ = offset;
      return true;
    }
    if (offset < pos_) {
      Close();
      if (!Open().Ok()) return false;
    }
    skip_.resize(kSkipBuffer);
    while (pos_ < offset) {
      const std::uint64_t step = std::min<std::uint64_t>(offset - pos_, skip_.size());
      const zip_int64_t n = Lib().zip_fread(file_, skip_.data(), step);
      if (n <= 0) return false;
      pos_ += static_cast<std::uint64_t>(n);
    }
    return true;
  }

  zip_t* archive_;
  zip_uint64_t index_;
  std::uint64_t size_;
  bool seekable_;
  zip_file_t* file_ = nullptr;
  std::uint64_t pos_ = 0;
  std::vector<std::uint8_t> skip_;
};

std::string ShortName(const std::string& memberName) {
  if (memberName.size() > kMemberSuffix.size() && memberName.ends_with(kMemberSuffix))
    return memberName.substr(0, memberName.size() - kMemberSuffix.size());
  return memberName;
}

// Opens the member and reads its header; refused (naming no file) when it holds no .npy.
Status MemberHeader(MemberSource& member, NpyHeader* header) {
  if (Status opened = member.Open(); !opened) return opened;
  return ReadNpyHeader(member, header);
}

struct ArchiveOpen {
  Archive archive;
  Status failure;  // naming no file
};

ArchiveOpen OpenArchive(ZipInput& input) {
  ArchiveOpen result;
  zip_error_t zipError;
  Lib().zip_error_init(&zipError);
  zip_source_t* zipSource =
      Lib().zip_source_function_create(&ZipInput::Callback, &input, &zipError);
  if (zipSource != nullptr) {
    result.archive.reset(Lib().zip_open_from_source(zipSource, ZIP_RDONLY, &zipError));
    if (!result.archive) Lib().zip_source_free(zipSource);
  }
  if (!result.archive)
    result.failure =
        Refuse(std::string("not a readable .npz archive: ") + Lib().zip_error_strerror(&zipError));
  Lib().zip_error_fini(&zipError);
  return result;
}

// One array of the archive: its name, and the member that holds it. Two members of one name are
// one array, as NumPy reads them: it stands where the name first comes, and holds the last.
struct Member {
  std::string name;  // without ".npy"
  std::string memberName;
  zip_uint64_t index;
  zip_stat_t stat;
};

std::vector<Member> Members(zip_t* archive) {
  std::vector<Member> members;
  const zip_int64_t entries = Lib().zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < entries; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t stat;
    if (Lib().zip_stat_index(archive, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0 ||
        (stat.valid & ZIP_STAT_SIZE) == 0)
      continue;
    const std::string memberName = stat.name;
    if (memberName.empty() || memberName.back() == '/') continue;
    const std::string name = ShortName(memberName);
    const auto same = std::find_if(members.begin(), members.end(),
                                   [&](const Member& m) { return m.name == name; });
    if (same != members.end())
      *same = {name, memberName, index, stat};
    else
      members.push_back({name, memberName, index, stat});
  }
  return members;
}

// What the member holds, as a list of the archive shows it.
FieldEntry DescribeMember(zip_t* archive, const Member& m) {
  FieldEntry entry;
  entry.name = m.name;
  MemberSource member(archive, m.index, m.stat);
  NpyHeader header;
  NpyLayout layout;
  if (Status read = MemberHeader(member, &header); !read) {
    entry.type = read.Reason();
    return entry;
  }
  entry.dims = header.shape;
  entry.type = NpyTypeName(header);
  // A 3-D array is checked as a stack, at its first frame.
  entry.isStack =
      IsStackSize(header.shape, false) && CheckNpyArray(header, member.Size(), &layout, 0).Ok();
  entry.isField = entry.isStack ||
                  (CheckNpyArray(header, member.Size(), &layout).Ok() && IsFieldSize(header.shape));
  return entry;
}

// Why the member is no field: its description, with what a shown array lacks.
std::string NotAField(zip_t* archive, const Member& m) {
  MemberSource member(archive, m.index, m.stat);
  NpyHeader header;
  NpyLayout layout;
  if (Status read = MemberHeader(member, &header); !read) return read.Reason();
  std::string summary = DescribeNpyArray(header);
  if (CheckNpyArray(header, member.Size(), &layout)) return summary;
  // A shown kind of array that does not fit in the member is cut short, which its description
  // alone would not tell.
  if (CheckNpyArray(header, std::numeric_limits<std::uint64_t>::max(), &layout))
    summary += ", shorter than its header says";
  return summary;
}

// The member's refusal said of the archive: "x.npz: a: the array is 1-D (5,); ...".
Status MemberRefusal(const std::string& sourceName, const Member& m, const Status& refusal) {
  return Refuse(sourceName, Printable(m.name) + ": " + refusal.Message());
}

// The member that holds the array named variable, or when variable is empty the first field in
// archive order; a refusal names sourceName.
Status ChooseMember(zip_t* archive, const std::vector<Member>& members,
                    const std::string& sourceName, const std::string& variable,
                    const Member** chosen, std::uint64_t frame = 0) {
  if (!variable.empty()) {
    const auto named = std::find_if(members.begin(), members.end(), [&](const Member& m) {
      return m.memberName == variable || m.name == variable;
    });
    if (named == members.end()) {
      std::string list;
      for (const Member& m : members) list += (list.empty() ? "" : ", ") + Printable(m.name);
      return Refuse(sourceName, "no array named '" + Printable(variable) + "' (it holds " +
                                    (list.empty() ? std::string("no arrays") : list) + ")");
    }
    // The member's own reason is clearer than a description of what it holds.
    MemberSource member(archive, named->index, named->stat);
    NpyHeader header;
    NpyLayout layout;
    if (Status read = MemberHeader(member, &header); !read)
      return MemberRefusal(sourceName, *named, read);
    if (Status shown = CheckNpyArray(header, member.Size(), &layout, frame); !shown)
      return MemberRefusal(sourceName, *named, shown);
    *chosen = &*named;
    return {};
  }

  // The first 2-D field, else the first stack.
  std::string list;
  const Member* firstStack = nullptr;
  for (const Member& m : members) {
    const FieldEntry entry = DescribeMember(archive, m);
    if (entry.isField && !entry.isStack) {
      *chosen = &m;
      return {};
    }
    if (entry.isStack && firstStack == nullptr) firstStack = &m;
    list += (list.empty() ? "" : ", ") + Printable(m.name) + ": " + NotAField(archive, m);
  }
  if (firstStack != nullptr) {
    *chosen = firstStack;
    return {};
  }
  return Refuse(sourceName,
                "holds no field, no 2-D numeric array of at least 2 x 2 samples (" +
                    (list.empty() ? std::string("it holds no members") : list) + ")",
                Status::Wording::kFileThenReason);
}

// A stored member of an archive it owns, read in place.
class StoredMember final : public ByteSource {
 public:
  explicit StoredMember(std::unique_ptr<ByteSource> file)
      : file_(std::move(file)), input_(std::make_unique<ZipInput>(*file_)) {}
  ~StoredMember() override {
    member_.reset();
    archive_.reset();
  }
  StoredMember(const StoredMember&) = delete;
  StoredMember& operator=(const StoredMember&) = delete;

  std::uint64_t Size() const override { return member_->Size(); }
  std::size_t ReadAt(std::uint64_t offset, void* dest, std::size_t count) override {
    return member_->ReadAt(offset, dest, count);
  }

  std::unique_ptr<ByteSource> file_;
  std::unique_ptr<ZipInput> input_;
  Archive archive_;
  std::unique_ptr<MemberSource> member_;
};

}  // namespace

Status OpenStoredNpzMember(std::unique_ptr<ByteSource> source, const std::string& sourceName,
                           const std::string& variable, std::unique_ptr<ByteSource>* member,
                           bool* stored) {
  *stored = false;
  if (const Result<const ZipLibrary*> zip = Zip(); !zip) return zip.Failure().About(sourceName);
  auto owned = std::make_unique<StoredMember>(std::move(source));
  ArchiveOpen opened = OpenArchive(*owned->input_);
  if (!opened.archive) return opened.failure.About(sourceName);
  owned->archive_ = std::move(opened.archive);
  zip_t* archive = owned->archive_.get();
  const std::vector<Member> members = Members(archive);
  const Member* chosen = nullptr;
  if (Status found = ChooseMember(archive, members, sourceName, variable, &chosen); !found)
    return found;
  owned->member_ = std::make_unique<MemberSource>(archive, chosen->index, chosen->stat);
  if (owned->member_->Compressed()) return {};
  if (Status opened = owned->member_->Open(); !opened)
    return MemberRefusal(sourceName, *chosen, opened);
  *stored = true;
  *member = std::move(owned);
  return {};
}

namespace {

Status ReadMember(zip_t* archive, const Member& m, const std::string& sourceName, LoadedField* out,
                  const CancelCheck& cancelled, const Viewport& viewport, std::uint64_t frame) {
  MemberSource member(archive, m.index, m.stat);
  if (Status opened = member.Open(); !opened) return MemberRefusal(sourceName, m, opened);
  auto loaded = std::make_unique<LoadedField>();
  if (Status read = ReadNpy(member, {}, loaded.get(), {}, viewport, frame); !read)
    return MemberRefusal(sourceName, m, read);
  // The picked rows come first; the rest of the stream is inflated only to check it (of a large
  // stack, not: see kWholeStackCheck).
  const bool largeStack = loaded->stackFrames != 0 && member.Size() > kWholeStackCheck;
  if (member.Compressed() && !largeStack)
    if (Status whole = member.InflateToEnd(cancelled); !whole)
      return MemberRefusal(sourceName, m, whole);
  *out = *loaded;
  return {};
}

}  // namespace

Status ListNpz(ByteSource& source, const std::string& sourceName,
               std::vector<FieldEntry>* entries) {
  if (const Result<const ZipLibrary*> zip = Zip(); !zip) return zip.Failure().About(sourceName);
  ZipInput input(source);
  ArchiveOpen opened = OpenArchive(input);
  if (!opened.archive) return opened.failure.About(sourceName);
  entries->clear();
  for (const Member& m : Members(opened.archive.get()))
    entries->push_back(DescribeMember(opened.archive.get(), m));
  return {};
}

Status ReadNpz(ByteSource& source, const std::string& sourceName, const std::string& variable,
               LoadedField* out, const CancelCheck& cancelled, const Viewport& viewport,
               std::uint64_t frame) {
  if (const Result<const ZipLibrary*> zip = Zip(); !zip) return zip.Failure().About(sourceName);
  ZipInput input(source);
  ArchiveOpen opened = OpenArchive(input);
  if (!opened.archive) return opened.failure.About(sourceName);
  zip_t* archive = opened.archive.get();
  const std::vector<Member> members = Members(archive);

  const Member* chosen = nullptr;
  if (Status found = ChooseMember(archive, members, sourceName, variable, &chosen, frame); !found)
    return found;
  return ReadMember(archive, *chosen, sourceName, out, cancelled, viewport, frame);
}

Status ReadNpzFile(const std::string& path, const std::string& variable, LoadedField* out,
                   const CancelCheck& cancelled, const Viewport& viewport, std::uint64_t frame) {
  const Result<std::unique_ptr<FileSource>> file = FileSource::Open(path);
  if (!file) return file.Failure();
  return ReadNpz(**file, path, variable, out, cancelled, viewport, frame);
}

}  // namespace orvanel
