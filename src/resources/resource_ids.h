#pragma once
// String resources of the module.
#define kNoticeEnabledString 100
#define kNoticeFileString 101
#define kNoticeCaptionString 102
#define kTraceFileErrorString 103
#define kUnsupportedDbmsString 104
#define kOtherDbmsString 105
