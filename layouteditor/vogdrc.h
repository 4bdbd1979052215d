// The batch design rule check of the layout programs and the element
// report with the counters of the last check.
//
// Report rows of the work area's text (column 0): 0 the design file, 1 the
// class and element name, 3 the nets, 4 open connections, 5 short circuits,
// 6 clearance errors, 7 power layer errors, 8 missing parts, 9 parts of a
// wrong type.
#ifndef LAYOUTEDITOR_VOGDRC_H
#define LAYOUTEDITOR_VOGDRC_H

// After confirmation the full check, drawing its marks; then the report.
int ecompdrc();
// The report; waits for a key and redraws.
int ereport();
// Writes the report rows without waiting (ereport's text).
void writereport();

#endif
