#pragma once

// Program positions reported with the console's refusals, so that an error
// report names which service operation failed. The quiz raises no error of
// its own (a count it cannot ask is asked for again); the sound's and the
// tunes' positions lie above these (2500, 2600).
constexpr int SetWidthErrorPosition = 2010;     // setWidth: a width other than 40 or 80 (error 5)
constexpr int SetColoursErrorPosition = 2020;   // setColours: a colour out of range (error 5)
constexpr int PrintNumberErrorPosition = 2030;  // printNumber: infinity or not-a-number (error 6)
constexpr int ReadNumberErrorPosition = 2040;   // readNumber: beyond single precision (error 6)
