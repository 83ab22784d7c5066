/*
 * Reads and writes single settings through QSettings, with each call opening its own handle and
 * building its key with KeyOf. The readers turn the returned QVariant into the wanted type and
 * decide what a missing or unsuitable value yields. ReadEditorFont builds on the binary reader and
 * passes the bytes to DecodeLogFont.
 */
#include "platform/settings/settings.h"

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <cstdint>

namespace platform {

namespace {

// A fresh handle each time: QSettings shares one cache per file between its handles, so a value
// written through one is seen by the next.
QSettings OpenSettings() { return QSettings(QSettings::IniFormat, QSettings::UserScope, "TW", "ORK"); }

// "Edit" and "Font" give "Edit/Font". With an empty value name the key is the bare "Edit", which
// QSettings::remove takes as the group with everything in it.
QString KeyOf(std::string_view subKey, std::string_view valueName) {
  QString key = QString::fromUtf8(subKey.data(), static_cast<qsizetype>(subKey.size()));
  if (!valueName.empty()) key += '/' + QString::fromUtf8(valueName.data(), static_cast<qsizetype>(valueName.size()));
  return key;
}

}  // namespace

std::wstring ReadSettingString(std::string_view subKey, std::string_view valueName) {
  const QVariant value = OpenSettings().value(KeyOf(subKey, valueName));
  // A missing value and a stored empty text look the same to the caller.
  return value.isValid() ? value.toString().toStdWString() : std::wstring();
}

int ReadSettingDword(std::string_view subKey, std::string_view valueName, int defaultValue) {
  const QVariant value = OpenSettings().value(KeyOf(subKey, valueName));
  bool isNumber = false;
  // Parsed in 64 bits so that the range can be tested before narrowing: 4294967295 and -1 both
  // return -1, while 4294967296 gives the default. A missing value or unparsable text leaves
  // isNumber false.
  const qlonglong number = value.toLongLong(&isNumber);
  // A DWORD holds four bytes: signed and unsigned readings of them both come back.
  if (!isNumber || number < INT32_MIN || number > UINT32_MAX) return defaultValue;
  return static_cast<int>(static_cast<std::uint32_t>(number));
}

std::optional<std::string> ReadSettingBinary(std::string_view subKey, std::string_view valueName) {
  const QVariant value = OpenSettings().value(KeyOf(subKey, valueName));
  // Keeps a missing value distinct from a stored empty one. For ReadEditorFont, an empty value
  // therefore decodes to a font with every field zero.
  if (!value.isValid()) return std::nullopt;
  return value.toByteArray().toStdString();
}

std::optional<LogFont> ReadEditorFont() {
  const std::optional<std::string> bytes = ReadSettingBinary(kEditKey, kFontValue);
  if (!bytes) return std::nullopt;
  return DecodeLogFont(*bytes);
}

void WriteSettingString(std::string_view subKey, std::string_view valueName, std::wstring_view text) {
  OpenSettings().setValue(KeyOf(subKey, valueName), QString::fromStdWString(std::wstring(text)));
}

void WriteSettingDword(std::string_view subKey, std::string_view valueName, int value) {
  OpenSettings().setValue(KeyOf(subKey, valueName), value);
}

void WriteSettingBinary(std::string_view subKey, std::string_view valueName, std::string_view bytes) {
  // The explicit length keeps zero bytes, which an encoded font contains, from ending the value
  // early.
  OpenSettings().setValue(KeyOf(subKey, valueName),
                          QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

void RemoveSetting(std::string_view subKey, std::string_view valueName) {
  OpenSettings().remove(KeyOf(subKey, valueName));
}

void SyncSettings() { OpenSettings().sync(); }

std::string SettingsFilePath() { return OpenSettings().fileName().toStdString(); }

}  // namespace platform
