# bound: float_atan2_row0
# assumes: float_atan_approx0 <= 0x1.e6p-58
#
# The float atan2 shortcut (atan2_fast in elementary_float.cpp) for B = 0
# (x > 0, |y| <= |x|) and row 0 (|y/x| < 1/128): the error of r against
# f = atan(n/d), relative to |r| (the decision uses AT_ERR_REL |r|). The
# other cases: float_atan2.g. With the row's a0 = 0 + 0, a1 = 1 and its even
# coefficients zeros, and B = 0 + 0, sb = 1, taylor8 and the angle's sums
# reduce to r = y0 = RN(h + p), h = q (the products by 1, the sums with
# zeros exact), p = RN(h2 RN(RN(RN(h t5) + RN(h2 RN(h t7))) + RN(h4 RN(h t9)))).
#   q = RN(Q), Q = n/d in [2^-277, 2^-7] (the floats' quotient, normal; row
#   0 is q <= 2^-7, where 64 q rounds to 0): Q = q (1 + eq), |eq| <= 2^-53
#   (1 + 2^-52); atan Q = atan q + q eq dd, dd = 1/(1 + v^2) for some v
#   between, in [1/2, 1]; atan q = PA8(q) (1 + da) (float_poly.sollya).
# h2 and h4 underflow for the tiniest q: the model rounds as IEEE does,
# subnormals included. The slices of h (one per binade) let the absolute
# bounds Gappa finds become relative.
@rnd = float<ieee_64, ne>;
t5 = -0x1.5555555555555p-2;
t7 = 0x1.999999999999ap-3;
t9 = -0x1.2492492492492p-3;
h2 rnd= h * h;
h4 rnd= h2 * h2;
p rnd= h2 * ((h * t5 + h2 * (h * t7)) + h4 * (h * t9));
r rnd= h + p;

h2M = h * h;
h4M = h2M * h2M;
pM = h2M * ((h * t5 + h2M * (h * t7)) + h4M * (h * t9));
PA = h + pM;
f = PA * (1 + da) + h * eq * dd;

{ h in [1b-277, 1b-7] /\ da in [-0x1.e6p-58, 0x1.e6p-58] /\ eq in [-0x1.00000000000008p-53, 0x1.00000000000008p-53] /\ dd in [0.5, 1]
  -> (r - f) / r in ? }
r - f -> (r - (h + p)) + (p - pM) - PA * da - h * eq * dd;
(r - f) / r -> ((r - (h + p)) + (p - pM)) / r - (PA / r) * da - (h / r) * eq * dd { r <> 0 };
PA / r -> 1 - ((r - (h + p)) + (p - pM)) / r { r <> 0 };
h / r -> PA / r - pM / r { r <> 0 };
$ h in (1b-276, 1b-275, 1b-274, 1b-273, 1b-272, 1b-271, 1b-270, 1b-269, 1b-268, 1b-267, 1b-266, 1b-265, 1b-264, 1b-263, 1b-262, 1b-261, 1b-260, 1b-259, 1b-258, 1b-257, 1b-256, 1b-255, 1b-254, 1b-253, 1b-252, 1b-251, 1b-250, 1b-249, 1b-248, 1b-247, 1b-246, 1b-245, 1b-244, 1b-243, 1b-242, 1b-241, 1b-240, 1b-239, 1b-238, 1b-237, 1b-236, 1b-235, 1b-234, 1b-233, 1b-232, 1b-231, 1b-230, 1b-229, 1b-228, 1b-227, 1b-226, 1b-225, 1b-224, 1b-223, 1b-222, 1b-221, 1b-220, 1b-219, 1b-218, 1b-217, 1b-216, 1b-215, 1b-214, 1b-213, 1b-212, 1b-211, 1b-210, 1b-209, 1b-208, 1b-207, 1b-206, 1b-205, 1b-204, 1b-203, 1b-202, 1b-201, 1b-200, 1b-199, 1b-198, 1b-197, 1b-196, 1b-195, 1b-194, 1b-193, 1b-192, 1b-191, 1b-190, 1b-189, 1b-188, 1b-187, 1b-186, 1b-185, 1b-184, 1b-183, 1b-182, 1b-181, 1b-180, 1b-179, 1b-178, 1b-177, 1b-176, 1b-175, 1b-174, 1b-173, 1b-172, 1b-171, 1b-170, 1b-169, 1b-168, 1b-167, 1b-166, 1b-165, 1b-164, 1b-163, 1b-162, 1b-161, 1b-160, 1b-159, 1b-158, 1b-157, 1b-156, 1b-155, 1b-154, 1b-153, 1b-152, 1b-151, 1b-150, 1b-149, 1b-148, 1b-147, 1b-146, 1b-145, 1b-144, 1b-143, 1b-142, 1b-141, 1b-140, 1b-139, 1b-138, 1b-137, 1b-136, 1b-135, 1b-134, 1b-133, 1b-132, 1b-131, 1b-130, 1b-129, 1b-128, 1b-127, 1b-126, 1b-125, 1b-124, 1b-123, 1b-122, 1b-121, 1b-120, 1b-119, 1b-118, 1b-117, 1b-116, 1b-115, 1b-114, 1b-113, 1b-112, 1b-111, 1b-110, 1b-109, 1b-108, 1b-107, 1b-106, 1b-105, 1b-104, 1b-103, 1b-102, 1b-101, 1b-100, 1b-99, 1b-98, 1b-97, 1b-96, 1b-95, 1b-94, 1b-93, 1b-92, 1b-91, 1b-90, 1b-89, 1b-88, 1b-87, 1b-86, 1b-85, 1b-84, 1b-83, 1b-82, 1b-81, 1b-80, 1b-79, 1b-78, 1b-77, 1b-76, 1b-75, 1b-74, 1b-73, 1b-72, 1b-71, 1b-70, 1b-69, 1b-68, 1b-67, 1b-66, 1b-65, 1b-64, 1b-63, 1b-62, 1b-61, 1b-60, 1b-59, 1b-58, 1b-57, 1b-56, 1b-55, 1b-54, 1b-53, 1b-52, 1b-51, 1b-50, 1b-49, 1b-48, 1b-47, 1b-46, 1b-45, 1b-44, 1b-43, 1b-42, 1b-41, 1b-40, 1b-39, 1b-38, 1b-37, 1b-36, 1b-35, 1b-34, 1b-33, 1b-32, 1b-31, 1b-30, 1b-29, 1b-28, 1b-27, 1b-26, 1b-25, 1b-24, 1b-23, 1b-22, 1b-21, 1b-20, 1b-19, 1b-18, 1b-17, 1b-16, 1b-15, 1b-14, 1b-13, 1b-12, 1b-11, 1b-10, 1b-9, 1b-8);
