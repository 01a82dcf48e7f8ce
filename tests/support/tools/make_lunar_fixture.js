#!/usr/bin/env node
// Writes the lunar-month fixture that tst_nongli checks CNongli against, from lunar-javascript,
// an implementation independent of ours that computes the calendar from astronomy.
//
//   mkdir /tmp/lunarjs && cd /tmp/lunarjs && npm install lunar-javascript
//   NODE_PATH=/tmp/lunarjs/node_modules node make_lunar_fixture.js \
//       > tests/foundation/util/lunar_months.txt
//
// With --table it prints instead the year values in CNongli's encoding (months' lengths as bits,
// first month highest; in a 13-month year the number of the month the leap month follows in
// bits 16 and up), which is how the years after 2020 were added to the table.

'use strict';

const { LunarYear, Solar } = require('lunar-javascript');
const version = require('lunar-javascript/package.json').version;

const FIRST_YEAR = 1921;
const LAST_YEAR = 2100;

function yearValue(months) {
    let value = 0;
    let leapPosition = 0;
    months.forEach((m, i) => {
        value = value * 2 + (m.getDayCount() === 30 ? 1 : 0);
        if (m.isLeap())
            leapPosition = i; // 0-based position of the leap month = number of the month before it
    });
    if (months.length === 13)
        value += leapPosition * 65536;
    return value;
}

const tableMode = process.argv.includes('--table');
const out = [];
if (!tableMode) {
    out.push(`# Lunar months ${FIRST_YEAR}-${LAST_YEAR} from lunar-javascript ${version}, written by`);
    out.push('# tests/support/tools/make_lunar_fixture.js. Columns: lunar year, month number,');
    out.push('# 1 for a leap month else 0, Gregorian date of the first day, number of days.');
}
const values = [];
for (let year = FIRST_YEAR; year <= LAST_YEAR; ++year) {
    const months = LunarYear.fromYear(year).getMonthsInYear();
    values.push(yearValue(months));
    for (const m of months) {
        const first = Solar.fromJulianDay(m.getFirstJulianDay()).toYmd();
        out.push(`${year} ${Math.abs(m.getMonth())} ${m.isLeap() ? 1 : 0} ${first} ${m.getDayCount()}`);
    }
}

if (tableMode) {
    for (let i = 0; i < values.length; i += 10) {
        const row = values.slice(i, i + 10).join(', ');
        console.log(`    ${row}, // ${FIRST_YEAR + i}-${FIRST_YEAR + i + 9}`);
    }
} else {
    console.log(out.join('\n'));
}
