/*
 * Ties a script object to a pane of the main frame through one shared data block. The constructor
 * fills the block and offers it to the frame, the colour members read and write it, and the
 * destructor passes the same block back to name the pane to remove.
 */
#include "script/canvas.h"

#include "script/main_frame.h"
#include "script/script_com_object.h"
#include "script/variable_tree.h"
#include "script/vector_builtins.h"

namespace {

constexpr int kInspectImageCanvas = 7;

std::shared_ptr<CCanvasData> MakeData(const ValueList& args) {
  std::wstring title = args.empty() ? std::wstring() : args[0].Deref().ToString();
  if (title.empty()) title = L"untitled";
  return std::make_shared<CCanvasData>(std::move(title));
}

}  // namespace

CCanvas::CCanvas(const ValueList& args) : data_(MakeData(args)) {
  // The frame answers at once and makes the pane later on its own thread.
  hasPane_ = g_mainFrame && g_mainFrame->AddCanvasPane(data_);
}

CCanvas::~CCanvas() {
  // The frame is tested again because it may have gone since construction.
  if (hasPane_ && g_mainFrame) g_mainFrame->RemoveCanvasPane(data_);
}

InspectItem CCanvas::AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                                     std::vector<CScriptObject*>& /*expanding*/, int category, bool /*display*/) {
  if (name.empty() || (category != 0 && category != 3)) return parent;
  const InspectItem item =
      tree.InsertItem(name + L" = " + AsTypeName(), kInspectImageCanvas, kInspectImageCanvas, 0, parent);
  InsertFormattedItem(kInspectImageValue, tree, item, L"backColor = %08X", {data_->BackColor()});
  return item;
}

value& CCanvas::createObject(value& result, CContext* callingScope, const ValueList& args) {
  result = ScriptCreateObject(this, args, callingScope);
  return result;
}

value& CCanvas::GetBackColor(value& result) {
  // The cast keeps the bits, so opaque black, 0xFF000000, reads in the script as -16777216.
  result.SetInt(static_cast<std::int32_t>(data_->BackColor()));
  return result;
}

value& CCanvas::SetBackColor(value& result, const value& newValue, bool /*binding*/) {
  // An array reads as its channels, any other value as the whole colour.
  const std::uint32_t color = ValuesToColor(ValueList{newValue.Deref()});
  data_->SetBackColor(color);
  // The result is the packed colour, even when an array was assigned.
  result.SetInt(static_cast<std::int32_t>(color));
  return result;
}
