// The program's numbered message texts (warnings, the end-of-run line, script errors, file,
// capture, video, import and internal errors), exactly as the user sees them.
#pragma once

// The text of a message number, or nullptr when the table has none.
const wchar_t* GetMessageText(int number);

// Message numbers that code refers to by name.
enum MessageNumber : int {
  kMsgMeshNotClosed = 2001,            // W202
  kMsgMeshTextureNotLoaded = 2002,     // W201
  kMsgScriptReady = 2003,              // "Evaluation of script ready."
  kMsgMeshRedundantFaces = 2004,       // W203
  kMsgOutOfMemory = 2005,              // W200
  kMsgNoShadowRendering = 2006,        // W204
  kMsgMeshIncorrectOrientation = 2007, // W205
  kMsgTetrahedralMeshingFailed = 2008, // W206
  kMsgClearConst = 3001,               // E9002
  kMsgDivideByZero = 3005,             // E101
  kMsgInvalidOperandType = 3009,       // E102
  kMsgValueIsConst = 3011,             // E103
  kMsgArraySizeUnequal = 3014,         // E104
  kMsgFailedToOpenFile = 3015,         // E201
  kMsgAviCreateFile = 3016,            // E202
  kMsgAviCreateStream = 3017,          // E203
  kMsgAviSetFormat = 3018,             // E204
  kMsgAviWrite = 3019,                 // E205
  kMsgUnknownType = 3033,              // E118
  kMsgNoArgumentsExpected = 3020,      // E105
  kMsgOneArgumentExpected = 3021,      // E106
  kMsgArgumentsExpected = 3022,        // E107
  kMsgEitherCountExpected = 3025,      // E110
  kMsgOneTwoOrSixArguments = 3026,     // E111
  kMsgNot3ElementVector = 3027,        // E112
  kMsgNotAVector = 3028,               // E113
  kMsgArgumentNotTexture = 3030,       // E115
  kMsgArgumentShouldBePositive = 3031, // E116
  kMsgShouldBePositive = 3032,         // E117
  kMsgUnknownVariable = 3034,          // E119
  kMsgRecursiveConstruction = 3035,    // E120
  kMsgMisplacedSelf = 3036,            // E121
  kMsgCannotPopRoot = 3037,            // E9003
  kMsgNameAlreadyDefined = 3038,       // E122
  kMsgNoMethods = 3039,                // E123
  kMsgNoIndexOperator = 3040,          // E131
  kMsgIndexNonObject = 3041,           // E132
  kMsgMethodNotSupported = 3042,       // E133
  kMsgIndexOutOfBounds = 3043,         // E136
  kMsgVectorExpected = 3044,           // E137
  kMsgBadColorArgument = 3045,         // E138
  kMsgEnvTextureOneInstance = 3046,    // E139
  kMsgTraceLength = 3051,              // E144
  kMsgAtLeastArguments = 3023,         // E108
  kMsgArgumentNotFunction = 3029,      // E114
  kMsgFunctionNotNumber = 3048,        // E141
  kMsgUnknownSolveMode = 3049,         // E142
  kMsgSolveIterationLimit = 3050,      // E143
  kMsgNotAMethod = 3052,               // E129
  kMsgNotAFunction = 3053,             // E130
  kMsgNotAnObjectForMember = 3054,     // E134
  kMsgNextStepNeedsTimestep = 3058,    // E303
  kMsgPrevStepNeedsTimestep = 3059,    // E304
  kMsgUserStop = 3060,
  kMsgArgumentNotObject = 3061,        // E124
  kMsgDerefUnreferenced = 3062,        // E9004
  kMsgStackOverflow = 3063,            // E125
  kMsgVariableAlreadyDeclared = 3065,  // E126
  kMsgClassAlreadyDeclared = 3066,     // E127
  kMsgFunctionAlreadyDeclared = 3067,  // E128
  kMsgPropertyNotSupported = 3068,     // E134
  kMsgIncludingNotPossible = 3070,
  kMsgCannotFindFile = 3071,
  kMsgIntegrateOutsideState = 3084,    // E157
  kMsgStateRecursion = 3085,           // E158
  kMsgArgumentCountRange = 3024,       // E109
  kMsgArgumentNotText = 3072,          // E145
  kMsgComMemberNotFound = 3073,        // E146
  kMsgComFailed = 3074,                // E147
  kMsgComCannotCreate = 3075,          // E148
  kMsgComCannotCreateAt = 3076,        // E149
  kMsgComNoUsableInterface = 3077,     // E150
  kMsgComNotRegistered = 3078,         // E151
  kMsgComCannotBind = 3079,            // E152
  kMsgDefaultLightsRange = 3082,       // E155
  kMsgInvalidCanvasWindow = 3086,      // E159
  kMsgEventHandlerNotScript = 3087,    // E160
  kMsgStepDoesNotAdvance = 3088,       // E161
  kMsgStateNotFinite = 3089,           // E162
  kMsgExternalEvaluationTooLong = 3090, // E163
  kMsgImportPluginNotLoaded = 3101,    // E401
  kMsgNoFileExtension = 3102,          // E402
  kMsgMeshFileNotLoaded = 3103,        // E403
};
