! Writes a plot file of the UNFORMATTED variant with the compiler's own
! sequential unformatted records (a 4-byte length before and after each).
!   write_unf FILE WIDTH NPTS MODHFS NENERG
! WIDTH 4 or 8 (the data values); MODHFS 1..3 makes a frequency scan whose
! outputs carry 2 or 4 values each; NENERG other than 0 marks several runs.
program write_unf
  implicit none
  character(len=256) :: path, arg
  integer :: width, npts, modhfs, nenerg, q, k, nvar
  character(len=6) :: first(3), second(1)
  real(4), allocatable :: r4(:)
  real(8), allocatable :: r8(:)

  call get_command_argument(1, path)
  call get_command_argument(2, arg)
  read (arg, *) width
  call get_command_argument(3, arg)
  read (arg, *) npts
  call get_command_argument(4, arg)
  read (arg, *) modhfs
  call get_command_argument(5, arg)
  read (arg, *) nenerg

  first = ['BUSA  ', 'BUSB  ', 'BUSC  ']
  second = ['SW1   ']
  nvar = 2
  if (modhfs == 1 .or. modhfs == 2) nvar = 4
  if (modhfs == 3) nvar = 8
  allocate (r4(nvar + 1), r8(nvar + 1))

  open (10, file=trim(path), form='unformatted', access='sequential', status='replace')
  write (10) '05-Mar-24  12.34.56', 1, 2, 4, 3, -1, 0
  write (10) first
  write (10) second
  write (10) [2, 0, 3, 4]
  do q = 1, npts
    if (modhfs > 0) then
      r8(1) = 50.0d0 * q
    else
      r8(1) = (q - 1) * 1.0d-4
    end if
    do k = 1, nvar
      r8(k + 1) = k * 10 + q + 0.5d0
    end do
    call put(r8)
  end do
  r8 = 0.0d0
  r8(1) = -9999.0d0
  call put(r8)
  if (modhfs > 0) then
    call text('IHSPL4=  2')
  else
    call text('IHSPL4=  0')
  end if
  write (arg, '(A,I3)') 'MODHFS=', modhfs
  call text(trim(arg))
  call text('ABC')
  write (arg, '(A,I5)') 'NENERG=', nenerg
  call text(trim(arg))
  call text('NPOWER=  1')
  write (10) 3, 3
  close (10)

contains

  subroutine put(v)
    real(8), intent(in) :: v(:)
    if (width == 8) then
      write (10) v
    else
      r4 = real(v, 4)
      write (10) r4
    end if
  end subroutine put

  subroutine text(t)
    character(len=*), intent(in) :: t
    write (10) len(t), t
  end subroutine text

end program write_unf
