#include "platform/com/dbus_typed_value.h"

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusSignature>
#include <QtDBus/QDBusUnixFileDescriptor>
#include <QtDBus/QDBusVariant>

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/com/dbus_names.h"

namespace platform {

namespace {

// QtDBus writes a container through the signature of the C++ type of its elements. Each distinct
// container signature gets one of these slot types; the slot's marshalling writes the signature
// assigned to it, so the signature QtDBus derives (once, then cached) is the one we chose.
constexpr int kSlotCount = 128;

template <int N>
struct ContainerSlot {
  std::shared_ptr<const DBusTypedValue> value;  // null when QtDBus only asks for the signature
};

std::mutex g_slotsMutex;
std::array<std::string, kSlotCount> g_slotSignatures;
std::map<std::string, int> g_slotOfSignature;
std::array<QMetaType, kSlotCount> g_slotTypes;

void WriteValue(QDBusArgument& arg, const std::string& signature, const DBusTypedValue* value);

template <int N>
QDBusArgument& operator<<(QDBusArgument& arg, const ContainerSlot<N>& slot) {
  std::string signature;
  {
    std::lock_guard lock(g_slotsMutex);
    signature = g_slotSignatures[N];
  }
  WriteValue(arg, signature, slot.value.get());
  return arg;
}

// Never read: received containers arrive as QDBusArgument.
template <int N>
const QDBusArgument& operator>>(const QDBusArgument& arg, ContainerSlot<N>&) {
  return arg;
}

template <int... N>
void RegisterSlots(std::integer_sequence<int, N...>) {
  ((g_slotTypes[N] = QMetaType::fromType<ContainerSlot<N>>(), qDBusRegisterMetaType<ContainerSlot<N>>()), ...);
}

template <int... N>
QVariant MakeSlotVariant(int slot, std::shared_ptr<const DBusTypedValue> value, std::integer_sequence<int, N...>) {
  QVariant result;
  ((slot == N ? (result = QVariant::fromValue(ContainerSlot<N>{value}), 0) : 0), ...);
  return result;
}

// The slot that describes a container signature, assigned on first use; -1 when all are taken.
int SlotOf(const std::string& signature) {
  static std::once_flag registered;
  std::call_once(registered, [] { RegisterSlots(std::make_integer_sequence<int, kSlotCount>()); });
  std::lock_guard lock(g_slotsMutex);
  auto found = g_slotOfSignature.find(signature);
  if (found != g_slotOfSignature.end()) return found->second;
  const int slot = static_cast<int>(g_slotOfSignature.size());
  if (slot >= kSlotCount) return -1;
  g_slotSignatures[slot] = signature;
  g_slotOfSignature.emplace(signature, slot);
  return slot;
}

// QtDBus reserves "as" and "ay" for its own list types and refuses them to other types.
bool IsQtListType(const std::string& signature) { return signature == "as" || signature == "ay"; }

// The C++ type QtDBus writes for an element of the given signature.
QMetaType MetaTypeOf(const std::string& signature) {
  switch (signature.front()) {
    case 'y': return QMetaType::fromType<uchar>();
    case 'b': return QMetaType::fromType<bool>();
    case 'n': return QMetaType::fromType<short>();
    case 'q': return QMetaType::fromType<ushort>();
    case 'i': return QMetaType::fromType<int>();
    case 'u': return QMetaType::fromType<uint>();
    case 'x': return QMetaType::fromType<qlonglong>();
    case 't': return QMetaType::fromType<qulonglong>();
    case 'd': return QMetaType::fromType<double>();
    case 's': return QMetaType::fromType<QString>();
    case 'o': return QMetaType::fromType<QDBusObjectPath>();
    case 'g': return QMetaType::fromType<QDBusSignature>();
    case 'h': return QMetaType::fromType<QDBusUnixFileDescriptor>();
    case 'v': return QMetaType::fromType<QDBusVariant>();
    default: {
      if (IsQtListType(signature)) return signature == "as" ? QMetaType::fromType<QStringList>() : QMetaType::fromType<QByteArray>();
      const int slot = SlotOf(signature);
      return slot < 0 ? QMetaType() : g_slotTypes[slot];
    }
  }
}

// Writes a basic value; without a value (signature only) a placeholder of the type.
void WriteBasic(QDBusArgument& arg, char code, const QVariant& v) {
  switch (code) {
    case 'y': arg << v.value<uchar>(); break;
    case 'b': arg << v.value<bool>(); break;
    case 'n': arg << v.value<short>(); break;
    case 'q': arg << v.value<ushort>(); break;
    case 'i': arg << v.value<int>(); break;
    case 'u': arg << v.value<uint>(); break;
    case 'x': arg << v.value<qlonglong>(); break;
    case 't': arg << v.value<qulonglong>(); break;
    case 'd': arg << v.value<double>(); break;
    case 's': arg << v.value<QString>(); break;
    case 'o': arg << v.value<QDBusObjectPath>(); break;
    case 'g': arg << v.value<QDBusSignature>(); break;
    case 'h': arg << v.value<QDBusUnixFileDescriptor>(); break;
    default: break;
  }
}

// An "ay" value as QtDBus's own byte array (empty without a value).
QByteArray BytesOf(const DBusTypedValue* value) {
  QByteArray bytes;
  for (std::size_t i = 0; value && i < value->items.size(); ++i) {
    bytes.append(static_cast<char>(value->items[i].basic.value<uchar>()));
  }
  return bytes;
}

// An "as" value as QtDBus's own string list (empty without a value).
QStringList TextsOf(const DBusTypedValue* value) {
  QStringList texts;
  for (std::size_t i = 0; value && i < value->items.size(); ++i) texts.append(value->items[i].basic.toString());
  return texts;
}

// The field types of a structure signature "(...)".
std::vector<std::string> FieldTypes(const std::string& signature) {
  std::vector<std::string> fields;
  SplitSignature(signature.substr(1, signature.size() - 2), fields);
  return fields;
}

void WriteValue(QDBusArgument& arg, const std::string& signature, const DBusTypedValue* value) {
  const char code = signature.front();
  if (code == 'v') {
    const QVariant inner = value && !value->items.empty() ? ToMessageArgument(value->items.front()) : QVariant(0);
    arg << QDBusVariant(inner);
  } else if (code == '(') {
    const std::vector<std::string> fields = FieldTypes(signature);
    arg.beginStructure();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      WriteValue(arg, fields[i], value && i < value->items.size() ? &value->items[i] : nullptr);
    }
    arg.endStructure();
  } else if (code == 'a' && signature[1] == '{') {
    const std::string key = signature.substr(2, 1);
    const std::string element = signature.substr(3, signature.size() - 4);
    arg.beginMap(MetaTypeOf(key), MetaTypeOf(element));
    for (std::size_t i = 0; value && i + 1 < value->items.size(); i += 2) {
      arg.beginMapEntry();
      WriteValue(arg, key, &value->items[i]);
      WriteValue(arg, element, &value->items[i + 1]);
      arg.endMapEntry();
    }
    arg.endMap();
  } else if (signature == "ay") {
    arg << BytesOf(value);
  } else if (signature == "as") {
    arg << TextsOf(value);
  } else if (code == 'a') {
    const std::string element = signature.substr(1);
    arg.beginArray(MetaTypeOf(element));
    for (std::size_t i = 0; value && i < value->items.size(); ++i) WriteValue(arg, element, &value->items[i]);
    arg.endArray();
  } else {
    WriteBasic(arg, code, value ? value->basic : QVariant());
  }
}

// Assigns slots to the container type and every container type inside it, so that writing never
// meets a type QtDBus cannot describe; false when the slots ran out.
bool ReserveSlots(const std::string& signature) {
  if (IsQtListType(signature)) return true;
  const char code = signature.front();
  if (code == '(') {
    for (const std::string& field : FieldTypes(signature)) {
      if (!ReserveSlots(field)) return false;
    }
  } else if (code == 'a' && signature[1] == '{') {
    if (!ReserveSlots(signature.substr(3, signature.size() - 4))) return false;
  } else if (code == 'a') {
    if (!ReserveSlots(signature.substr(1))) return false;
  } else {
    return true;
  }
  return SlotOf(signature) >= 0;
}

// Reserves the slots of every container in the value, also inside its variants.
bool ReserveTree(const DBusTypedValue& value) {
  const char code = value.signature.front();
  if (code == 'v') return value.items.empty() || ReserveTree(value.items.front());
  if (code != 'a' && code != '(') return true;
  if (!ReserveSlots(value.signature)) return false;
  for (const DBusTypedValue& item : value.items) {
    if (!ReserveTree(item)) return false;
  }
  return true;
}

}  // namespace

QVariant ToMessageArgument(const DBusTypedValue& value) {
  if (!ReserveTree(value)) return {};
  const char code = value.signature.front();
  if (code == 'v') {
    const QVariant inner = value.items.empty() ? QVariant() : ToMessageArgument(value.items.front());
    if (!inner.isValid()) return {};
    return QVariant::fromValue(QDBusVariant(inner));
  }
  if (code != 'a' && code != '(') return value.basic;
  if (value.signature == "ay") return BytesOf(&value);
  if (value.signature == "as") return TextsOf(&value);
  const int slot = SlotOf(value.signature);
  return MakeSlotVariant(slot, std::make_shared<const DBusTypedValue>(value),
                         std::make_integer_sequence<int, kSlotCount>());
}

}  // namespace platform
