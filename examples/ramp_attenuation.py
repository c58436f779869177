#!/usr/bin/env python3
"""Ramps the attenuation of a Quorvantidel light source through its steps with
one SLD on, and records the output power at each step to a CSV file.

    python3 examples/ramp_attenuation.py --port /dev/ttyUSB0 ramp.csv

Without --port it takes the port saved in the configuration file. The SLD is
switched off and the attenuation put back as found at the end, also after
Ctrl+C; the instrument is handed back to local control if it was found there.
"""

import argparse
import csv

import quorvantidel as qv


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("output", help="the CSV file to write")
    parser.add_argument("--port", help="the serial port (default: the one saved in the configuration file)")
    parser.add_argument("--sld", type=int, default=1, help="the SLD to switch on (default 1)")
    parser.add_argument("--steps", type=int, nargs="+", default=list(range(10)), help="attenuation steps (default 0 to 9)")
    parser.add_argument("--dwell", type=float, default=2.0, help="seconds recorded at each step (default 2)")
    args = parser.parse_args()

    with qv.Source(args.port) as src, open(args.output, "w", newline="") as file:
        print(f"{src.model} #{src.serial_number} on {src.port}")
        src.remote()
        found = src.attenuation
        if found is None:
            raise SystemExit("This instrument has no attenuator")
        sld = src.sld[args.sld]
        out = csv.writer(file)
        out.writerow(["time", "attenuation", "output power [mW]", f"SLD{args.sld} IPD_REAL [uA]"])
        sld.on()
        try:
            for step in args.steps:
                src.attenuation = step
                for line in src.record(interval=0.5, duration=args.dwell):
                    power = line["output_power_mw"]
                    out.writerow([line["time"], step, power, line["slds"][args.sld].IPD_REAL])
                print(f"attenuation {step}: {power:.1f} mW")
        finally:
            sld.off()
            src.attenuation = found
    print(f"written to {args.output}")


if __name__ == "__main__":
    main()
