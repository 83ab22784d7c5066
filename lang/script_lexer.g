// The lexer of the script language: from the wide text of a script to the tokens of the shared
// vocabulary (script_vocabulary.txt, imported as ScriptTokenTypes.txt). The parser generator turns
// it into CScriptLexer; the few members that need more than a line are in script_lexer.cpp.

header "pre_include_hpp" {
#include "lang/lexer_host.h"
#include "lang/script_char_scanner.h"
}

options {
  language = "Cpp";
  // Redirects the generated code's unexpected-character error to the wide-named variant.
  namespaceAntlr = "orx_antlr";
}

class CScriptLexer extends Lexer("CScriptCharScanner");

options {
  k = 2;
  importVocab = Script;
  // Script texts are read one byte per character; nothing above U+00FF is accepted anywhere.
  charVocabulary = '\u0000'..'\u00FF';
  testLiterals = false;
  caseSensitive = true;
  caseSensitiveLiterals = true;
}

{
public:
  // The host told of `#include` and of the end of the text; null for a lexer on its own.
  void SetHost(ILexerHost* host) { host_ = host; }
  ILexerHost* GetHost() const { return host_; }

protected:
  // The end of the text: the host may return to the including file.
  void uponEOF() override;

private:
  // Hands the name of an included file to the host; never returns normally.
  void IncludeFile(const std::string& fileName, int line, int column);

  ILexerHost* host_ = nullptr;
}

// White space: one blank, tab or form feed, or one line break (CR LF, CR or LF) per call.
WS_
  : ( ' '
    | '\t'
    | '\f'
    | ( options { generateAmbigWarnings = false; }
      : "\r\n"
      | '\r'
      | '\n'
      )
      { newline(); }
    )
    { $setType(antlr::Token::SKIP); }
  ;

// A comment to the end of the line, the line break included; the last line of a text may end it
// without a line break.
SL_COMMENT
  : "//"
    ( ~('\n' | '\r') )*
    ( '\n' { newline(); }
    | '\r' ( options { greedy = true; } : '\n' )? { newline(); }
    )?
    { $setType(antlr::Token::SKIP); }
  ;

// A comment between "/*" and the first "*/"; comments do not nest.
ML_COMMENT
  : "/*"
    ( options { generateAmbigWarnings = false; }
    : { LA(2) != '/' }? '*'
    | "\r\n" { newline(); }
    | '\r' { newline(); }
    | '\n' { newline(); }
    | ~('*' | '\n' | '\r')
    )*
    "*/"
    { $setType(antlr::Token::SKIP); }
  ;

// `#include "name"` with at most one white-space unit between; switches the token stream to the
// named file instead of making a token.
INCLUDE
  : "#include" ( WS_ )? name:STRING_LITERAL
    {
      IncludeFile(name->getText(), inputState->tokenStartLine, inputState->tokenStartColumn);
      $setType(antlr::Token::SKIP);
    }
  ;

IDENT
  options { testLiterals = true; }
  : ( '$' | 'A'..'Z' | '_' | 'a'..'z' ) ( '$' | '0'..'9' | 'A'..'Z' | '_' | 'a'..'z' )*
  ;

// Numbers of all kinds and the dot; the text stays as written.
NUM_INT
  : '.' { $setType(T_DOT); }
    ( ( DIGIT )+ ( options { greedy = true; } : EXPONENT )? { $setType(NUM_FLOAT); } )?
  | ( options { generateAmbigWarnings = false; }
    : '0' ( 'x' | 'X' ) ( options { greedy = true; } : HEX_DIGIT )+ { $setType(NUM_HEX); }
    | ( options { greedy = true; } : DIGIT )+
      ( options { greedy = true; }
      : '.' ( options { greedy = true; } : DIGIT )* ( options { greedy = true; } : EXPONENT )?
        { $setType(NUM_FLOAT); }
      | EXPONENT { $setType(NUM_FLOAT); }
      )?
    )
  ;

protected EXPONENT
  : ( 'e' | 'E' ) ( '+' | '-' )? ( options { greedy = true; } : DIGIT )+
  ;

protected DIGIT
  : '0'..'9'
  ;

protected HEX_DIGIT
  : '0'..'9' | 'A'..'F' | 'a'..'f'
  ;

// The text is the content without the quotes, escapes replaced; line breaks are kept and counted.
STRING_LITERAL
  : '"'!
    ( options { generateAmbigWarnings = false; }
    : ESC
    | "\r\n" { newline(); }
    | '\r' { newline(); }
    | '\n' { newline(); }
    | ~('"' | '\\' | '\n' | '\r')
    )*
    '"'!
  ;

CHAR_LITERAL
  : '\''!
    ( ESC
    | '\n' { newline(); }
    | '\r' { newline(); }
    | ~('\'' | '\\' | '\n' | '\r')
    )
    '\''!
  ;

// One of the six escapes, replaced by its character.
protected ESC
  : '\\'!
    ( 'n'! { append('\n'); }
    | 'r'! { append('\r'); }
    | 't'! { append('\t'); }
    | '\''
    | '\\'
    | '"'
    )
  ;

LPAREN : '(' ;
RPAREN : ')' ;
COMMA : ',' ;
COLON : ':' ;
SEMI : ';' ;
QUESTION : '?' ;
LBRACK : '[' ;
RBRACK : ']' ;
BXOR : '^' ;
LCURLY : '{' ;
RCURLY : '}' ;
BNOT : '~' ;

PLUS_ASSIGN : "+=" ;
MINUS_ASSIGN : "-=" ;
STAR_ASSIGN : "*=" ;
DIV_ASSIGN : "/=" ;
MOD_ASSIGN : "%=" ;
EQUAL : "==" ;
NOT_EQUAL : "!=" ;
SR : ">>" ;
GE : ">=" ;
SL : "<<" ;
LE : "<=" ;
LOR : "||" ;
LAND : "&&" ;
INC : "++" ;
DEC : "--" ;

STAR : '*' ;
DIV : '/' ;
MOD : '%' ;
PLUS : '+' ;
MINUS : '-' ;
ASSIGN : '=' ;
LNOT : '!' ;
GT : '>' ;
LT : '<' ;
BOR : '|' ;
BAND : '&' ;
