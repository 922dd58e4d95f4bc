! Writes a study of three runs in the UNFORMATTED variant with the compiler's
! own sequential unformatted records: run 1 of 10 points, runs 2 and 3 each
! holding only their own last 4 points, every run closed by an end point,
! seven key records and the pair list.
!   write_unf_runs FILE WIDTH      (WIDTH 4 or 8: the width of the reals)
program write_unf_runs
  implicit none
  character(len=256) :: path, arg
  integer :: width, r, q, k, start, nown
  real(8) :: p(6)

  call get_command_argument(1, path)
  call get_command_argument(2, arg)
  read (arg, *) width

  open (10, file=trim(path), form='unformatted', access='sequential', status='replace')
  write (10) '05-Mar-24  12.34.56', 2, 6, 10, 3, -1, 0
  write (10) 'BUSA  ', 'BUSB  ', 'BUSC  '
  write (10) 'SW1   ', 'LOAD  '
  write (10) [3, 0, 4, 0, 3, 4, 5, 1, 4, 2]
  do r = 0, 2
    start = 0
    nown = 10
    if (r > 0) then
      start = 6
      nown = 4
    end if
    do q = 0, nown - 1
      p(1) = (start + q) * 2.0d0**(-10)
      do k = 1, 5
        p(k + 1) = 1000.0d0 * r + 10.0d0 * k + q + 0.5d0
      end do
      call put(p)
    end do
    p = 0.0d0
    p(1) = -9999.0d0
    call put(p)
    call text('IHSPL4=  0')
    call text('MODHFS=  0')
    call text('L4FULL=  0')
    call text('LSHOT1=  0')
    call text('JGABOR=  0')
    call text('NENERG=  0')
    call text('NPOWER=  1')
    write (10) [4, 5]
  end do
  close (10)

contains

  subroutine put(v)
    real(8), intent(in) :: v(:)
    if (width == 4) then
      write (10) real(v, 4)
    else
      write (10) v
    end if
  end subroutine

  subroutine text(t)
    character(len=*), intent(in) :: t
    write (10) len(t), t
  end subroutine

end program
