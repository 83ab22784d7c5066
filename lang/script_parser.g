// The parser of the script language: from the tokens of a script to its syntax tree of LineAST
// nodes. The parser generator turns it into CScriptParser; the members that need more than a line
// are in script_parser.cpp.
//
// The tree shapes are what the tree walkers read, child by child, so they are fixed: an assignment
// is a made node of the operator's type with the right operand before the left one, a call has its
// arguments directly under FUNCTION_CALL, a member access is rooted at the "." node, retyped by the
// form of the member. The parser recovers from nothing: the first recognition error ends the parse.
// The generated follow checks of the optional parts are wanted: they stop an expression at a token
// that cannot follow it, with "unexpected token" at that token.

header "pre_include_hpp" {
#include "lang/binary_operators.h"
#include "lang/line_ast.h"
}

// The token "<" is called LT, as is the runtime's lookahead operation; the class names the token
// (see its members), so the generated calls of the operation name it in full.
header "post_include_cpp" {
#define LT(lookahead) antlr::LLkParser::LT(lookahead)
}

options {
  language = "Cpp";
}

class CScriptParser extends Parser;

options {
  k = 1;
  importVocab = Script;
  buildAST = true;
  ASTLabelType = "RefLineAST";
  defaultErrorHandler = false;
}

{
public:
  // The token "<"; without this the name is ambiguous between the token types and the runtime's
  // lookahead operation, which the generated code reaches through a macro.
  using CScriptParserTokenTypes::LT;

  // The type of the token i places ahead. The next token's is kept until the parser moves: the
  // generated rules ask for it again at every level an expression goes through.
  int LA(unsigned int i) override {
    if (i != 1) return antlr::LLkParser::LA(i);
    if (nextType_ == kNotRead) nextType_ = antlr::LLkParser::LA(1);
    return nextType_;
  }
  void consume() override {
    if (LA(1) == SEMI) ++semicolons_;
    nextType_ = kNotRead;
    antlr::LLkParser::consume();
  }
  void rewind(unsigned int position) override {
    nextType_ = kNotRead;
    antlr::LLkParser::rewind(position);
  }

private:
  static constexpr int kNotRead = -1000;
  int nextType_ = kNotRead;
  // How many ";" the parser has consumed.
  unsigned int semicolons_ = 0;

  // Whether the token type is a name or a literal, which a primary expression is on its own.
  static bool IsOperandToken(int type) {
    switch (type) {
      case IDENT:
      case NUM_INT:
      case NUM_FLOAT:
      case NUM_HEX:
      case STRING_LITERAL:
      case CHAR_LITERAL:
        return true;
      default:
        return false;
    }
  }
  // Whether the token type ends an expression or is an assignment's operator: no operator level
  // goes on past it.
  static bool EndsOperand(int type) {
    switch (type) {
      case SEMI:
      case COMMA:
      case RPAREN:
      case RBRACK:
      case RCURLY:
      case COLON:
      case ASSIGN:
      case PLUS_ASSIGN:
      case MINUS_ASSIGN:
      case STAR_ASSIGN:
      case DIV_ASSIGN:
      case MOD_ASSIGN:
        return true;
      default:
        return false;
    }
  }

  // Whether the next token is a name or a literal that no operator follows: a token that ends an
  // expression or an assignment's operator. Every level of operators would pass the primary up
  // unchanged and stop at the same token, so the fast path builds the same tree and reports the
  // same errors.
  bool IsLoneOperand() { return IsOperandToken(LA(1)) && EndsOperand(antlr::LLkParser::LA(2)); }
  // Whether the next tokens are two names or literals with one binary operator between them, then
  // a token that ends the expression (x + 1, i < n). With a single operator its binding does not
  // matter: the operator's own level would build the same node over the same two operands, after
  // the same count of nesting levels.
  bool IsLoneBinary() {
    return IsOperandToken(LA(1)) && IsBinaryOperatorToken(antlr::LLkParser::LA(2)) &&
           IsOperandToken(antlr::LLkParser::LA(3)) && EndsOperand(antlr::LLkParser::LA(4));
  }

  // Forgets the mark of a statement that parsed as a block (see braceStatement).
  void ReleaseMark();

  // Gives a node made without a token the line, column and file of a token.
  static void PlaceAt(const RefLineAST& node, const antlr::RefToken& token);
  // The node of an assignment: made with the operator's type and no text, the right operand as its
  // first child and the left one as its second, at the position of the left operand.
  RefLineAST MakeAssignment(int operatorType, const RefLineAST& right, const RefLineAST& left);

  // Statements and expressions nest at most this deep. The parser, the walker and the hover
  // evaluator all recurse once per level, so a script of thousands of nested parentheses would
  // otherwise overflow the thread's stack instead of getting an error. A chain of binary operators
  // (a + b - c, a && b && c) nests one node per operator down its left edge, but every walker
  // goes down that edge in a loop: the whole chain is one level, its right operands one below
  // it. Every operator of a postfix chain (a[0][1], x.a.b, f(1)(2)) is a level: the walkers
  // recurse through those.
  static constexpr int kMaxNesting = 256;
  int nesting_ = 0;
  // Counts one level for as long as a rule runs; one level too many is a syntax error at token.
  class NestingLevel {
  public:
    NestingLevel(CScriptParser& parser, const antlr::RefToken& token);
    ~NestingLevel() { --parser_.nesting_; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;

  private:
    CScriptParser& parser_;
  };
  // The levels of one chain of operators, all given back when the rule ends.
  class ChainLevels {
  public:
    explicit ChainLevels(CScriptParser& parser) : parser_(parser), start_(parser.nesting_) {}
    ~ChainLevels() { parser_.nesting_ = start_; }
    ChainLevels(const ChainLevels&) = delete;
    ChainLevels& operator=(const ChainLevels&) = delete;
    // One level more for the operator at token; one too many is a syntax error there.
    void Deepen(const antlr::RefToken& token);
    // One level for the whole chain, taken at its first operator.
    void DeepenOnce(const antlr::RefToken& token) {
      if (parser_.nesting_ == start_) Deepen(token);
    }

  private:
    CScriptParser& parser_;
    int start_;
  };
}

// ---------------------------------------------------------------------------------------------
// Statements and declarations

// The whole script: its statements' trees as one sibling list.
program
  : ( statement )* EOF!
  ;

// A lone ";" between statements builds nothing, so it leaves no child in its parent.
statement
  : SEMI!
  | nonEmptyStatement
  ;

// A branch of "if" or the body of a loop. Here a lone ";" is a node of its own, so that the
// branches keep their places: in `if (c) ; else s;` the statement s is the else-branch.
controlledStatement
  : s:SEMI!
    {
      ## = #[EMPTY_STAT];
      PlaceAt(##, s);
    }
  | nonEmptyStatement
  ;

nonEmptyStatement
  { const NestingLevel level(*this, LT(1)); }
  : "for"^ LPAREN! forInit SEMI! forCondition SEMI! forIterator RPAREN! controlledStatement
  | "while"^ LPAREN! expression RPAREN! controlledStatement
  | "if"^ LPAREN! expression RPAREN! controlledStatement
    ( options { warnWhenFollowAmbig = false; } : "else"! controlledStatement )?
  | "switch"^ LPAREN! expression RPAREN! LCURLY! ( caseGroup )* RCURLY!
  | "break"^ SEMI!
  | "return"^ ( expression )? SEMI!
  | "continue"^ SEMI!
  | declaration SEMI!
  | { LA(1) == LCURLY }? braceStatement
  | expression SEMI!
  ;

// A statement that starts with "{": a block when it parses as one, else an expression statement
// whose expression begins with a vector literal. The block is parsed from a mark and the tokens
// are read again as the expression only when it fails. Nested blocks are parsed once each that
// way, where trying every block first and then parsing it took time exponential in their depth.
// Once the block has committed (see block) it is no vector, and an error in it is its own.
braceStatement
  { const unsigned int marker = mark(); bool committed = false; }
  : block[committed] { if (!committed) ReleaseMark(); }
  ;
  exception
  catch [antlr::RecognitionException& notABlock] {
    if (committed) throw;
    rewind(marker);
    expressionStatement();
    ## = returnAST;
  }

expressionStatement
  : expression SEMI!
  ;

// One declared name per "var" or "ivar"; classes and functions have the same shape.
declaration
  : "var"^ IDENT ( ASSIGN! expression )?
  | "ivar"^ IDENT ( ASSIGN! expression )?
  | "class"^ IDENT formalArgList body
  | "function"^ IDENT formalArgList body
  ;

// The parameter names; the list may be left out altogether.
formalArgList
  : ( lp:LPAREN! ( IDENT ( COMMA! IDENT )* )? RPAREN! )?
    {
      ## = #(#[FORMAL_ARGLIST], ##);
      if (lp) PlaceAt(##, lp);
    }
  ;

// The body of a function or class.
body
  : lc:LCURLY! ( statement )* RCURLY!
    {
      ## = #(#[BODY], ##);
      PlaceAt(##, lc);
    }
  ;

// A braced block standing as a statement, parsed from its statement's mark. A vector literal
// holds no ";" between its braces, so once a statement of the block has read one the tokens are
// a block: the mark goes (committed), and with it the tokens read so far, which a block of a
// million statements would otherwise hold to its end.
block [bool& committed]
  { const unsigned int semicolonsBefore = semicolons_; }
  : lc:LCURLY!
    ( statement
      {
        if (!committed && semicolons_ != semicolonsBefore) {
          ReleaseMark();
          committed = true;
        }
      }
    )*
    RCURLY!
    {
      ## = #(#[BLOCK], ##);
      PlaceAt(##, lc);
    }
  ;

forInit
  : ( declaration | expressionList | /* nothing */ )
    { ## = #(#[FOR_INIT], ##); }
  ;

forCondition
  : ( expression )?
    { ## = #(#[FOR_CONDITION], ##); }
  ;

forIterator
  : ( expressionList )?
    { ## = #(#[FOR_ITERATOR], ##); }
  ;

// Labels are taken as long as they come, so an empty statement list never splits a group.
caseGroup
  : ( options { warnWhenFollowAmbig = false; } : caseLabel )+ caseSList
    {
      ## = #(#[CASE_GROUP], ##);
      ##->TakeFirstChildPosition();
    }
  ;

caseLabel
  : "case"^ expression COLON!
  | "default" COLON!
  ;

// The statements of a case group run up to the next label or the end of the switch.
caseSList
  : ( statement )*
    { ## = #(#[SLIST], ##); }
  ;

// The comma-separated expressions of the first and last clauses of "for".
expressionList
  : expression ( COMMA! expression )*
    {
      ## = #(#[ELIST], ##);
      ##->TakeFirstChildPosition();
    }
  ;

expression
  : assignmentExpression
  ;

// ---------------------------------------------------------------------------------------------
// Expressions, from the loosest binding level to the tightest

// Right-associative; any conditional expression is accepted on the left. A lone name or literal
// (the left side of most assignments, most arguments and initial values) is read at once instead
// of through the dozen levels of operators below, which build nothing for it; so is one operator
// between two of them (the right side of x = x + 1, the condition i < n).
assignmentExpression
  { const NestingLevel level(*this, LT(1)); int operatorType = 0; }
  : ( { IsLoneOperand() }? loneOperand
    | { IsLoneBinary() }? loneBinary
    | conditionalExpression
    )
    ( { operatorType = LA(1); }
      ( ASSIGN! | PLUS_ASSIGN! | MINUS_ASSIGN! | STAR_ASSIGN! | DIV_ASSIGN! | MOD_ASSIGN! )
      right:assignmentExpression!
      { ## = MakeAssignment(operatorType, #right, ##); }
    )?
  ;

// The primaries that IsLoneOperand lets through.
loneOperand
  : IDENT
  | NUM_INT
  | NUM_FLOAT
  | NUM_HEX
  | STRING_LITERAL
  | CHAR_LITERAL
  ;

// The two operands and the operator that IsLoneBinary lets through; the operator's level is counted
// as its chain counts it.
loneBinary
  { ChainLevels chain(*this); }
  : loneOperand
    { chain.DeepenOnce(LT(1)); }
    ( LOR^ | LAND^ | BOR^ | BXOR^ | BAND^ | NOT_EQUAL^ | EQUAL^ | LT^ | GT^ | LE^ | GE^ | SL^ | SR^
    | PLUS^ | MINUS^ | DIV^ | MOD^ | STAR^
    )
    loneOperand
  ;

conditionalExpression
  : logicalOrExpression ( QUESTION^ assignmentExpression COLON! conditionalElse )?
  ;

// The else branch of a conditional: a ? b : c ? d : e nests without parentheses, one level each.
conditionalElse
  { const NestingLevel level(*this, LT(1)); }
  : conditionalExpression
  ;

logicalOrExpression
  { ChainLevels chain(*this); }
  : logicalAndExpression ( { chain.DeepenOnce(LT(1)); } LOR^ logicalAndExpression )*
  ;

logicalAndExpression
  { ChainLevels chain(*this); }
  : inclusiveOrExpression ( { chain.DeepenOnce(LT(1)); } LAND^ inclusiveOrExpression )*
  ;

inclusiveOrExpression
  { ChainLevels chain(*this); }
  : exclusiveOrExpression ( { chain.DeepenOnce(LT(1)); } BOR^ exclusiveOrExpression )*
  ;

exclusiveOrExpression
  { ChainLevels chain(*this); }
  : andExpression ( { chain.DeepenOnce(LT(1)); } BXOR^ andExpression )*
  ;

andExpression
  { ChainLevels chain(*this); }
  : equalityExpression ( { chain.DeepenOnce(LT(1)); } BAND^ equalityExpression )*
  ;

equalityExpression
  { ChainLevels chain(*this); }
  : relationalExpression ( { chain.DeepenOnce(LT(1)); } ( NOT_EQUAL^ | EQUAL^ ) relationalExpression )*
  ;

relationalExpression
  { ChainLevels chain(*this); }
  : shiftExpression ( { chain.DeepenOnce(LT(1)); } ( LT^ | GT^ | LE^ | GE^ ) shiftExpression )*
  ;

shiftExpression
  { ChainLevels chain(*this); }
  : additiveExpression ( { chain.DeepenOnce(LT(1)); } ( SL^ | SR^ ) additiveExpression )*
  ;

additiveExpression
  { ChainLevels chain(*this); }
  : divisionExpression ( { chain.DeepenOnce(LT(1)); } ( PLUS^ | MINUS^ ) divisionExpression )*
  ;

// "/" and "%" share a level; "*" binds tighter than both.
divisionExpression
  { ChainLevels chain(*this); }
  : multiplicativeExpression ( { chain.DeepenOnce(LT(1)); } ( DIV^ | MOD^ ) multiplicativeExpression )*
  ;

multiplicativeExpression
  { ChainLevels chain(*this); }
  : unaryExpression ( { chain.DeepenOnce(LT(1)); } STAR^ unaryExpression )*
  ;

// A prefix operator applies to a postfix expression: prefix operators do not nest without
// parentheses, and there is no prefix increment.
unaryExpression
  : plus:PLUS^ { #plus->setType(UNARY_PLUS); } postfixExpression
  | minus:MINUS^ { #minus->setType(UNARY_MIN); } postfixExpression
  | BNOT^ postfixExpression
  | LNOT^ postfixExpression
  | postfixExpression
  ;

// Indexes, calls and member accesses in any number, then at most one "++" or "--".
postfixExpression
  { ChainLevels chain(*this); }
  : primaryExpression
    ( { chain.Deepen(LT(1)); } index:LBRACK^ { #index->setType(INDEX_OP); } expression RBRACK!
    | { chain.Deepen(LT(1)); } call:LPAREN^ { #call->setType(FUNCTION_CALL); } argumentList RPAREN!
    | { chain.Deepen(LT(1)); } dot:T_DOT^
      ( IDENT
      | STRING_LITERAL { #dot->setType(T_DOT_STR); }
      | builtinMethodCall { #dot->setType(T_DOT_BUILD_IN_METHOD); }
      | builtinPropertyName { #dot->setType(T_DOT_BUILD_IN_PROPERTY); }
      )
    )*
    ( increment:INC^ { #increment->setType(POST_INC); }
    | decrement:DEC^ { #decrement->setType(POST_DEC); }
    )?
  ;

primaryExpression
  : IDENT
  | "true"
  | "false"
  | "factory"
  | "scene"
  | "simulator"
  | "self"
  | LPAREN! assignmentExpression RPAREN!
  | vectorExpression
  | builtinConstruction
  | builtinFunction
  | constant
  ;

// Any number of elements, none included; the node stands at the "{".
vectorExpression
  : lc:LCURLY! ( expression ( COMMA! expression )* )? RCURLY!
    {
      ## = #(#[VECTOR_EXPR, "VECTOR_EXPR"], ##);
      PlaceAt(##, lc);
    }
  ;

// ---------------------------------------------------------------------------------------------
// Built-in constructions, members, functions and constants. Every name below is a reserved word.

// The keywords that take a free list of arguments; the count is checked when the tree runs.
builtinConstruction
  : ( "print"^
    | "Arrow"^
    | "Mesh"^
    | "Box"^
    | "Sphere"^
    | "Cylinder"^
    | "HollowCylinder"^
    | "RGB"^
    | "WaitFrame"^
    | "PointJoint"^
    | "FixedAxisJoint"^
    | "FreeAxisJoint"^
    | "Spring"^
    | "Damper"^
    | "Force"^
    | "AbsForce"^
    | "RelForce"^
    | "Light"^
    | "array"^
    | "Texture"^
    | "VideoTexture"^
    | "EnvTexture"^
    | "Material"^
    | "Trace"^
    | "Graph"^
    | "Canvas"^
    | "solve"^
    | "eval"^
    | "getObject"^
    | "createObject"^
    | "State"^
    | "FEElement"^
    )
    LPAREN! argumentList RPAREN!
  ;

// Expressions separated by ","; no node of its own, the arguments as a sibling list.
argumentList
  : ( expression ( COMMA! expression )* )?
  ;

// A built-in method after "."; its argument count is checked when the tree runs.
builtinMethodCall
  : ( "LtoS"^
    | "StoL"^
    | "LtoSRot"^
    | "StoLRot"^
    | "move"^
    | "rotate"^
    | "rotateAround"^
    | "mirror"^
    | "setType"^
    | "count"^
    | "append"^
    | "prepend"^
    | "insertAt"^
    | "removeAt"^
    | "copy"^
    | "attach"^
    | "defaultLights"^
    | "useTexture"^
    | "addSeries"^
    | "play"^
    | "clear"^
    | "update"^
    | "run"^
    | "resetTime"^
    | "setFriction"^
    | "delay"^
    | "record"^
    | "connect"^
    | "createObject"^
    )
    LPAREN! argumentList RPAREN!
  ;

// A built-in property after "."; a leaf.
builtinPropertyName
  : "static"
  | "color"
  | "diffuse"
  | "specular"
  | "ambient"
  | "sharpness"
  | "emissive"
  | "position"
  | "orientation"
  | "direction"
  | "velocity"
  | "rotVelocity"
  | "torque"
  | "springConstant"
  | "damperConstant"
  | "feSpringConstant"
  | "feDamperConstant"
  | "force"
  | "appliedForce"
  | "volume"
  | "mass"
  | "rotMass"
  | "centerOfMass"
  | "density"
  | "material"
  | "filePath"
  | "calcMechanics"
  | "detectCollision"
  | "backColor"
  | "useDegrees"
  | "attenuation"
  | "lookAt"
  | "camera"
  | "visible"
  | "axisAngle"
  | "axisAngleVelocity"
  | "gravity"
  | "defaultLength"
  | "length"
  | "strength"
  | "scale"
  | "method"
  | "stepsize"
  | "minStepsize"
  | "relError"
  | "absError"
  | "time"
  | "prevTime"
  | "shadow"
  | "onTouch"
  | "onCollision"
  | "value"
  | "prevValue"
  | "type"
  | "windowSize"
  | "windowPos"
  | "windowRect"
  | "size"
  | "elements"
  | "maxTetrahedronVol"
  | "maxSteiner"
  ;

// The built-in functions; unlike constructions and methods, their argument counts are part of the
// syntax.
builtinFunction
  : ( "abs"^
    | "sgn"^
    | "sin"^
    | "cos"^
    | "tan"^
    | "exp"^
    | "ln"^
    | "log"^
    | "asin"^
    | "acos"^
    | "atan"^
    | "sqrt"^
    | "sqr"^
    | "norm"^
    | "srand"^
    | "floor"^
    | "ceil"^
    | "int"^
    | "ddt"^
    | "quaternionAngle"^
    | "quaternionAxis"^
    | "quaternionInv"^
    | "syncExtLock"^
    )
    LPAREN! expression RPAREN!
  | ( "cross"^
    | "dot"^
    | "min"^
    | "max"^
    | "pow"^
    | "rotAxisToQuaternion"^
    | "quaternionRot"^
    | "quaternionInvRot"^
    )
    LPAREN! expression COMMA! expression RPAREN!
  | "pitchYawRollToQuaternion"^ LPAREN! argumentList RPAREN!
  | "rand"^ LPAREN! RPAREN!
  ;

// Literals and named constants: one leaf each, valued when the tree runs.
constant
  : STRING_LITERAL
  | NUM_INT
  | CHAR_LITERAL
  | NUM_HEX
  | NUM_FLOAT
  | "GRAPH_MIN_Y"
  | "GRAPH_MAX_Y"
  | "GRAPH_ON_SIM"
  | "GRAPH_ON_WAITFRAME"
  | "GRAPH_ON_UPDATE"
  | "FACE_TOP"
  | "FACE_BOTTOM"
  | "FACE_LEFT"
  | "FACE_RIGHT"
  | "FACE_FRONT"
  | "FACE_BACK"
  | "FACE_SIDE"
  | "FACE_INNER_SIDE"
  | "LIGHT_POINT"
  | "LIGHT_SPOT"
  | "LIGHT_DIRECTIONAL"
  | "VT_STOP"
  | "VT_PLAY"
  | "VT_PAUSE"
  | "VT_NEXT"
  | "VT_PREV"
  | "VT_REWIND"
  | "VT_LOOP"
  | "FLIP_HORZ"
  | "FLIP_VERT"
  | "WRAP_MIRRORED"
  | "SIM_RK1"
  | "SIM_RK2"
  | "SIM_RK2A"
  | "SIM_RK4"
  | "SIM_RK4A"
  | "SOLVE_MIN"
  | "SOLVE_MAX"
  | "SOLVE_EQ"
  | "DETECT_COLLISION_ALL"
  | "SYNC_NONE"
  | "SYNC_ONCE"
  | "SYNC_ALWAYS"
  | "newline"
  | "version"
  ;
