#pragma once

#include "tnc_link.h"

#include <QList>
#include <QString>

#include <memory>

class QSettings;

namespace corvane {

// What the window remembers from one run to the next (QSettings): the folder of the last log,
// and where it last listened to a TNC.
class WindowSettings {
public:
    // The program's settings of this user; with a file given, that INI file instead (tests).
    explicit WindowSettings(const QString& file = QString());
    ~WindowSettings();
    WindowSettings(const WindowSettings&) = delete;
    WindowSettings& operator=(const WindowSettings&) = delete;

    QSettings& settings() const { return *settings_; }

    // The folder the last log was opened from or recorded into; the home folder before any.
    QString lastFolder() const;
    void setLastLog(const QString& log);

    TncAddress listenAddress() const; // 127.0.0.1:8001 before any
    void setListenAddress(const TncAddress& address);

    // The station archive; the default one before any other was chosen.
    QString archivePath() const;
    void setArchivePath(const QString& path);
    // Whether frames received live go into the archive too (they do before any choice).
    bool keepsLiveFrames() const;
    void setKeepsLiveFrames(bool keep);

    // The channels kept in the chart beside the selected one; none before any.
    QList<int> keptChannels() const;
    void setKeptChannels(const QList<int>& channels);

private:
    std::unique_ptr<QSettings> settings_;
};

} // namespace corvane
