#include "lang/script_token_buffer.h"

void CScriptTokenBuffer::ReleaseMark() {
  // The consumed tokens while marked only move the offset, as the runtime's own accounting does.
  markerOffset += numToConsume;
  numToConsume = 0;
  if (nMarkers == 0 || --nMarkers > 0) return;
  queue.removeItems(markerOffset);
  markerOffset = 0;
}
