#include "temp_file.h"

#include "file_names.h"

#include <QDir>
#include <QRandomGenerator>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace {

// The longest file name the file systems of a station take.
constexpr qsizetype MaxNameBytes = 255;
constexpr int SuffixBytes = 6;

QByteArray RandomSuffix() {
    static constexpr char Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray s(SuffixBytes, 'X');
    for (char& c : s)
        c = Chars[QRandomGenerator::global()->bounded(int(sizeof Chars - 1))];
    return s;
}

// "FOLDER/NAME." with NAME cut so that the six characters after it, and roomAfter bytes more, still
// fit a file name.
QByteArray TempBase(const QByteArray& target, int roomAfter) {
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = target.left(slash + 1);
    const QByteArray name = target.mid(slash + 1).left(MaxNameBytes - 1 - SuffixBytes - roomAfter);
    return folder + name + '.';
}

// A folder that takes no new file is named: the file itself is not what is wrong.
QString CreateReason(const QString& target, int error) {
    if (error == EACCES || error == EPERM || error == EROFS)
        return QStringLiteral("the folder %1 is not writable (%2)")
            .arg(ShownPath(QDir::cleanPath(QDir::current().absoluteFilePath(target + QStringLiteral("/..")))),
                 qt_error_string(error));
    return qt_error_string(error);
}

// The list of files to remove on a signal. An entry is Free, Filling (being written, not yet to
// be read) or Listed; a signal handler reads only Listed entries.
enum EntryState : int { Free, Filling, Listed };
struct Entry {
    std::atomic<int> state{Free};
    char path[PATH_MAX];
};
std::array<Entry, 16> Removals;
// Threads between creating a file and listing it.
std::atomic<int> Creating{0};

} // namespace

int ListForRemoval(const QByteArray& nativePath) {
    if (nativePath.size() >= PATH_MAX) return -1;
    for (std::size_t i = 0; i < Removals.size(); ++i) {
        int free = Free;
        if (!Removals[i].state.compare_exchange_strong(free, Filling)) continue;
        std::memcpy(Removals[i].path, nativePath.constData(), std::size_t(nativePath.size()) + 1);
        Removals[i].state.store(Listed);
        return int(i);
    }
    return -1;
}

void Unlist(int entry) {
    if (entry >= 0) Removals[std::size_t(entry)].state.store(Free);
}

void RemoveListedFilesNow() {
    const timespec pause{0, 1'000'000};
    for (int waited = 0; Creating.load() > 0 && waited < 1000; ++waited)
        ::nanosleep(&pause, nullptr);
    for (Entry& e : Removals)
        if (e.state.load() == Listed) ::unlink(e.path);
}

CreatingListed::CreatingListed() {
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &blocked, &old_);
    Creating.fetch_add(1);
}

CreatingListed::~CreatingListed() {
    Creating.fetch_sub(1);
    ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

// Flushes the file's data to the disk, on a thread of its own, each time some more megabytes
// have been written; stops at finish() (or when a flush fails, keeping its error: the kernel
// reports a failed write-out once, so the commit's own flush would not see it).
class TempFile::Flusher {
public:
    static constexpr qint64 Every = qint64(8) << 20;

    explicit Flusher(int fd) : fd_(fd), thread_([this] { run(); }) {}
    Flusher(const Flusher&) = delete;
    Flusher& operator=(const Flusher&) = delete;
    ~Flusher() { finish(); }

    void written(qint64 total) {
        {
            const std::lock_guard lock(mutex_);
            written_ = total;
        }
        wake_.notify_one();
    }
    // Waits for a flush under way; the errno of a flush that failed, or 0.
    int finish() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();
        return error_;
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || written_ - flushed_ >= Every; });
            if (stop_) return;
            const qint64 upTo = written_;
            lock.unlock();
            const int result = ::fdatasync(fd_);
            const int error = errno;
            lock.lock();
            if (result != 0) {
                error_ = error;
                return;
            }
            flushed_ = upTo;
        }
    }

    const int fd_;
    std::mutex mutex_;
    std::condition_variable wake_;
    qint64 written_ = 0, flushed_ = 0;
    bool stop_ = false;
    int error_ = 0;
    std::thread thread_; // last: it starts once the rest is ready
};

TempFile::TempFile() = default;

TempFile::~TempFile() {
    discard();
}

bool TempFile::create(const QString& target, QString* reason, int roomAfter) {
    const QByteArray native = NativePath(target);
    const QByteArray base = TempBase(native, roomAfter);
    int error = 0;
    {
        const CreatingListed creating;
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            name_ = base + RandomSuffix();
            fd_ = ::open(name_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd_ < 0 && errno != EEXIST) break;
        }
        if (fd_ >= 0)
            listed_ = ListForRemoval(name_);
        else
            error = errno;
    }
    if (fd_ < 0) {
        name_.clear(); // not ours to remove
        return fail(CreateReason(target, error), reason);
    }
    struct stat old {};
    if (::stat(native.constData(), &old) == 0) ::fchmod(fd_, old.st_mode & 07777);
    return true;
}

bool TempFile::write(const std::string& data, QString* reason) {
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(qt_error_string(n < 0 ? errno : ENOSPC), reason);
        p += n;
        left -= std::size_t(n);
    }
    written_ += qint64(data.size());
    if (!flusher_ && written_ >= Flusher::Every) {
        try {
            flusher_ = std::make_unique<Flusher>(fd_);
        } catch (const std::system_error&) {
            // No thread to spare: the commit flushes it all.
        }
    }
    if (flusher_) flusher_->written(written_);
    return true;
}

qint64 TempFile::size() const {
    struct stat st {};
    return ::fstat(fd_, &st) == 0 ? qint64(st.st_size) : -1;
}

bool TempFile::commit(const QString& target, QString* reason) {
    if (flusher_) {
        const int error = flusher_->finish();
        flusher_.reset();
        if (error != 0) return fail(qt_error_string(error), reason);
    }
    if (::fsync(fd_) != 0) return fail(qt_error_string(errno), reason);
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) return fail(qt_error_string(errno), reason);
    if (::rename(name_.constData(), NativePath(target).constData()) != 0)
        return fail(qt_error_string(errno), reason);
    Unlist(std::exchange(listed_, -1));
    name_.clear();
    return true;
}

void TempFile::discard() {
    flusher_.reset(); // before the file it flushes is closed
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!name_.isEmpty()) ::unlink(name_.constData());
    Unlist(std::exchange(listed_, -1));
    name_.clear();
}

QString TempFile::path() const {
    return PathFromNative(name_);
}

void TempFile::close() {
    flusher_.reset();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void TempFile::release() {
    close();
    Unlist(std::exchange(listed_, -1));
    name_.clear();
}

bool TempFile::fail(const QString& why, QString* reason) {
    *reason = why;
    discard();
    return false;
}

bool CommitWhile(TempFile& file, const QString& target, QString* reason, const std::function<bool()>& wait) {
    // Without a thread to spare (the system is short of memory) it commits here, in get().
    auto committed =
        std::async(std::launch::async | std::launch::deferred, [&] { return file.commit(target, reason); });
    while (committed.wait_for(std::chrono::milliseconds(20)) == std::future_status::timeout)
        wait();
    return committed.get();
}

} // namespace corvane
