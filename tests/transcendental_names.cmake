# The names of the C library's transcendental functions (any precision, with
# or without leading underscores), for the checks that the geometry library
# and the Windows module use none of them. Square root is not among them: it
# is IEEE's correctly rounded operation everywhere.
set(KALU7_TRANSCENDENTAL_NAME
    "^_*(a?(sin|cos|tan)h?|atan2|sincos|exp(2|10|m1)?|log(2|10|1p)?|pow|cbrt|hypot|erfc?|[lt]?gamma)[fl]?$")
