// The text a run reports for an error of the language front end's runtime.
#pragma once

#include <antlr/ANTLRException.hpp>

#include <string>

// For a recognition error, of the parser or of a lexer (which reaches the parser wrapped in the
// runtime's token-stream recognition error), makes the error's line and column the current source
// position, in the file of the offending token when the error names one, and returns the message
// after the usual "file (line, column): " prefix. Any other error of the runtime gives its message
// alone.
std::wstring DescribeAntlrError(const antlr::ANTLRException& error);
