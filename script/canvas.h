// The script class `Canvas`: a named pane of the main frame that shows a background colour, on
// which scripts on other platforms place ActiveX controls with `createObject`. Here no control
// can be hosted: the canvas keeps its pane and colour, and `createObject` checks its arguments and
// the pane before it refuses. It is a plain script object: not placed, drawn, recorded or exported.
//
// Threads: construction and the members run on the script thread; the destructor may run on the
// thread that collects the object. The frame is asked for the pane and told of its end without
// waiting for the user-interface thread; the shared data outlives whichever side goes first.
#pragma once

#include <memory>

#include "script/canvas_data.h"
#include "script/script_object.h"

class CCanvas : public CScriptObject {
public:
  // The title is the text of the first argument ("untitled" without one or when it is empty).
  explicit CCanvas(const ValueList& args);
  // Asks the frame to close the pane, when there is one.
  ~CCanvas() override;

  std::wstring AsTypeName() override { return L"Canvas '" + data_->Title() + L"'"; }
  CCanvas* AsCanvas() override { return this; }
  InspectItem AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                              std::vector<CScriptObject*>& expanding, int category, bool display) override;

  // --- Script members ---
  // createObject(ProgID [, location]): a control on the canvas.
  value& createObject(value& result, CContext* callingScope, const ValueList& args) override;
  // The colour 0xAARRGGBB; set from an array through ValuesToColor, else from the integer.
  value& GetBackColor(value& result) override;
  value& SetBackColor(value& result, const value& newValue, bool binding) override;

  // Whether the canvas has a pane: the frame made one and it has not gone.
  bool HasWindow() const { return hasPane_ && !data_->IsClosed(); }
  const std::shared_ptr<CCanvasData>& Data() const { return data_; }

private:
  std::shared_ptr<CCanvasData> data_;
  bool hasPane_ = false;  // the frame promised a pane at construction
};
